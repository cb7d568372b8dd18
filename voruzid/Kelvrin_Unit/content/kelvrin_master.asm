; Master processor of the generated off-road content: palette from ROM bank 2, a copy of the
; battery RAM's first bytes, the operator settings read (and one word written) through the
; serial EEPROM, the best score of the battery RAM's high-score records, a game state and player
; statuses, a playfield that scrolls every frame, a race that START begins (the pedal speeds up,
; the wheel steers the road up and down, the time runs out and the score enters the high-score
; records), sound commands, and the slave driven from the vertical blank. The content tool
; writes the settings at CFG (scroll Y, scroll step, render control, first game state, race
; frames / 2, initials).
CFG:	equ 0x1f00
FRAMES:	equ 0xe000		; frame counter (word)
SCROLLX: equ 0xe002		; word
WHEEL:	equ 0xe030
PEDAL:	equ 0xe031
BATTERY: equ 0xe040		; the battery RAM's first 16 bytes
STATE:	equ 0xe010
P1:	equ 0xe167
P2:	equ 0xe267
P3:	equ 0xe367
EEWORDS: equ 0xe050		; EEPROM words 14, 57, 58, 59
EECOPY:	equ 0xe058		; word 15 read back after writing word 14's value to it
SPEED:	equ 0xe070
DIST:	equ 0xe072		; word
TIMER:	equ 0xe074		; word
SCROLLY: equ 0xe076		; word
LASTPOS: equ 0xe078
SCORE:	equ 0xe07a		; word: the last race's score
BEST:	equ 0xe07c		; word: the best score of the records at start
RACES:	equ 0xe07e		; races finished
HSCOUNT: equ 0xe07f
RECORDS: equ 0xa000 + 46	; the high-score records (99 bytes each) with bank 1 selected
MAXSPEED: equ 4

	org 0
	di
	jp start
	ds 0x38 - $
	jp vblank
	ds 0x66 - $
	retn

start:	ld sp,0xf000
	im 1
	ld a,0xfe		; slave control bit 0 low: reset the slave
	out (0xc9),a
	ld a,0xff
	out (0xc9),a
	ld a,2			; bank set 2 holds the palette at 0x2000
	out (0xf0),a
	ld hl,0x2000
	ld de,0xf000
	ld bc,0x400
	ldir
	ld a,1			; selection 1 puts the battery RAM at 0xa000
	out (0xf0),a
	ld hl,0xa000
	ld de,BATTERY
	ld bc,16
	ldir
	call findbest
	ld a,2
	out (0xf0),a
	call eesettings
	ld a,(CFG+3)
	out (0xcb),a
	ld a,(CFG)
	out (0xce),a
	ld a,(CFG+1)
	out (0xcf),a
	ld a,(CFG+4)
	ld (STATE),a
	xor a
	ld (P1),a
	ld (P2),a
	ld (P3),a
	ld hl,0
	ld (FRAMES),hl
	ld (SCROLLX),hl
	ld (SCORE),hl
	ld a,(CFG)
	ld (SCROLLY),a
	ld a,(CFG+1)
	ld (SCROLLY+1),a
	xor a
	ld (SPEED),a
	ld (RACES),a
	ei
idle:	halt
	jr idle

; ---- serial EEPROM on port 0xc9: data bit 4, clock bit 5, chip select bit 6; bits 0-3 stay
; high so the slave control sees nothing. Data out on port 0xd1 bit 0.
eesettings:
	ld a,14
	call eeread
	ld (EEWORDS),hl
	push hl
	ld a,57
	call eeread
	ld (EEWORDS+2),hl
	ld a,58
	call eeread
	ld (EEWORDS+4),hl
	ld a,59
	call eeread
	ld (EEWORDS+6),hl
	pop hl
	ld a,15
	call eewrite
	ld a,15
	call eeread
	ld (EECOPY),hl
	ret

; One clock pulse with chip select high; D = the data bit (0 or 0x10).
eebit:	ld a,d
	or 0x4f
	out (0xc9),a
	or 0x20
	out (0xc9),a
	ret

; Sends the top B bits of HL, most significant first.
eesend:	add hl,hl
	ld d,0
	jr nc,es1
	ld d,0x10
es1:	call eebit
	djnz eesend
	ret

; Chip select low, then high with the start bit, opcode and address: A = address, C = the
; start bit and opcode in bits 7-5 (0xc0 read, 0xa0 write).
eecmd:	ld e,a
	ld a,0x0f
	out (0xc9),a
	ld a,e
	and 1
	rrca
	ld l,a
	ld a,e
	srl a
	or c
	ld h,a
	ld b,9
	jp eesend

; HL = the word at address A.
eeread:	ld c,0xc0
	call eecmd
	ld hl,0
	ld b,16
er1:	ld d,0
	call eebit
	in a,(0xd1)
	rra
	adc hl,hl
	djnz er1
	ld a,0x0f
	out (0xc9),a
	ret

; Writes HL to address A.
eewrite: push hl
	ld c,0xa0
	call eecmd
	pop hl
	ld b,16
	call eesend
	ld a,0x0f
	out (0xc9),a
	ret

; ---- high-score records (bank 1 selected): BEST = the highest valid score of the 54.
findbest:
	ld ix,RECORDS
	ld hl,0
	ld b,54
fb1:	ld a,(ix+14)
	or a
	jr z,fb2
	ld e,(ix+12)
	ld d,(ix+13)
	push hl
	or a
	sbc hl,de
	pop hl
	jr nc,fb2
	ex de,hl
fb2:	ld de,99
	add ix,de
	djnz fb1
	ld (BEST),hl
	ret

; SCORE into the records: the first free one, else in place of the lowest when it beats it.
hiscore: ld a,1
	out (0xf0),a
	ld ix,RECORDS
	ld iy,RECORDS
	ld bc,0xffff
	ld a,54
hs1:	ld (HSCOUNT),a
	ld a,(ix+14)
	or a
	jr z,hsfree
	ld l,(ix+12)
	ld h,(ix+13)
	or a
	sbc hl,bc
	jr nc,hs2
	ld c,(ix+12)
	ld b,(ix+13)
	push ix
	pop iy
hs2:	ld de,99
	add ix,de
	ld a,(HSCOUNT)
	dec a
	jr nz,hs1
	ld hl,(SCORE)
	or a
	sbc hl,bc
	jr z,hsdone
	jr c,hsdone
	jr hsput
hsfree:	push ix
	pop iy
hsput:	ld a,(CFG+6)
	ld (iy+0),a
	ld a,(CFG+7)
	ld (iy+1),a
	ld a,(CFG+8)
	ld (iy+2),a
	ld hl,(SCORE)
	ld (iy+12),l
	ld (iy+13),h
	ld (iy+14),0x40
hsdone:	ld a,2
	out (0xf0),a
	ret

vblank:	push af
	push bc
	push de
	push hl
	push ix
	push iy
	ld hl,(FRAMES)
	inc hl
	ld (FRAMES),hl
	in a,(0xf9)		; player 1's wheel and pedal
	ld (WHEEL),a
	xor a
	out (0xfe),a
	in a,(0xfd)
	ld (PEDAL),a
	ld a,(STATE)
	cp 0x80
	jr z,racing
	ld a,(CFG+2)		; waiting: the playfield drifts by the step
	ld c,a
	in a,(0xc0)		; player 1's start: the race begins, player 1 in play
	bit 4,a
	jp nz,scroll
	ld a,0x80
	ld (STATE),a
	ld a,3
	ld (P1),a
	ld a,(CFG+5)
	ld l,a
	ld h,0
	add hl,hl
	ld (TIMER),hl
	ld hl,0
	ld (DIST),hl
	xor a
	ld (SPEED),a
	ld a,(WHEEL)
	and 0x1f
	ld (LASTPOS),a
	ld a,0x84		; the start tone (call 4), then the engine's loop
	out (0xf2),a
	ld a,0x15
	out (0xf2),a
	ld c,0
	jp scroll

racing:	ld a,(PEDAL)		; the pedal speeds up, releasing it slows down
	or a
	ld a,(SPEED)
	jr z,slow
	cp MAXSPEED
	jr nc,steer
	inc a
	jr setspd
slow:	or a
	jr z,steer
	dec a
setspd:	ld (SPEED),a
steer:	ld a,(WHEEL)		; the wheel's movement since the last frame moves the road
	and 0x1f
	ld b,a
	ld a,(LASTPOS)
	ld c,a
	ld a,b
	ld (LASTPOS),a
	sub c
	and 0x1f
	jr z,drive
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	ex de,hl		; DE = 8 x the movement
	ld hl,(SCROLLY)
	ld a,(WHEEL)
	bit 7,a
	jr nz,left
	add hl,de
	jr sety
left:	or a
	sbc hl,de
sety:	ld (SCROLLY),hl
	ld a,l
	out (0xce),a
	ld a,h
	out (0xcf),a
drive:	ld a,(SPEED)
	ld e,a
	ld d,0
	ld hl,(DIST)
	add hl,de
	ld (DIST),hl
	ld a,(SPEED)		; scroll by whole tiles: 8 x the speed
	add a,a
	add a,a
	add a,a
	ld c,a
	ld hl,(TIMER)
	dec hl
	ld (TIMER),hl
	ld a,h
	or l
	jr nz,scroll
	ld hl,(DIST)		; the end: score = distance / 8
	srl h
	rr l
	srl h
	rr l
	srl h
	rr l
	ld (SCORE),hl
	ld a,4
	ld (P1),a
	ld a,(CFG+4)
	ld (STATE),a
	ld a,0x51		; every sound stops, then the finish tone (call 0x0a)
	out (0xf2),a
	ld a,0x0a
	out (0xf2),a
	push bc
	call hiscore
	pop bc
	ld a,(RACES)
	inc a
	ld (RACES),a
	xor a
	ld (SPEED),a

scroll:	ld b,0			; scroll X moves by C
	ld hl,(SCROLLX)
	add hl,bc
	ld (SCROLLX),hl
	ld a,l
	out (0xcc),a
	ld a,h
	out (0xcd),a
nostart: ld a,(FRAMES)		; the slave: an interrupt every frame, an NMI first every 16th
	and 15
	ld a,0xf7
	jr nz,kick
	ld a,0xf3
kick:	out (0xc9),a
	ld a,0xff
	out (0xc9),a
	pop iy
	pop ix
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti
