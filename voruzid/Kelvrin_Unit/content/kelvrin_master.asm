; Master processor of the generated off-road game. At its start: the palette from ROM bank 2,
; the battery RAM's first bytes and the best of its high-score records through bank 1, the
; operator settings through the serial EEPROM. Then, in the vertical blank (interrupt mode 2):
; attract (a title with the computer's cars driving, the high-score table with the slave's
; flag, and a self-test that runs in interrupt mode 0 polling the frame's status bit), and on
; START a race of four cars on the track (the player's steered by the wheel and driven by the
; pedal, three driven along their lanes), a lap count, a time limit and a score in the top
; band, engine and effect sounds, then the high-score entry. Each frame the cars go to the
; slave through a mailbox in the overlay's hidden bytes, and the slave draws them.
; The content tool writes the settings at CFG (see mkkelvrin) and the data behind the window.
CFG:	equ 0x1f00
TRACKS:	equ 0x2000		; track blocks of 0x800: surface 40 x 30, info, lanes, grid
TINFO:	equ 0x4b0
TLANES:	equ 0x500
TGRID:	equ 0x600
DIRS:	equ 0x3000		; 32 headings: cos, sin x 64
SPEEDS:	equ 0x3040		; the computer's three cars, the player's road and grass limits
INKS:	equ 0x3100		; text colour tables of 32 bytes
FONT:	equ 0x3200		; characters 0x20-0x5f
INK_W:	equ INKS		; white on the panel
INK_Y:	equ INKS+0x20		; yellow on the panel
INK_WC:	equ INKS+0x40		; white over the playfield
INK_YC:	equ INKS+0x60		; yellow over the playfield
RECORDS: equ 0xa000 + 46	; the high-score records (99 bytes each) with bank 1 selected
MAILBOX: equ 248 * 128 + 100	; the pair address of the slave's mailbox (hidden bytes)

FRAMES:	equ 0xe000		; frame counter (word)
STATE:	equ 0xe010		; 1 attract, 0x80 race, 2 high-score entry
PAGE:	equ 0xe011		; attract page: 0 title, 1 high scores, 2 self-test
PAGET:	equ 0xe012		; frames left on the page (word)
STEP:	equ 0xe014		; drawing step of a page
RPHASE:	equ 0xe015		; race: 0 countdown, 1 racing, 2 finished
FLAGCMD: equ 0xe016		; the mailbox's command byte (1: draw the flag)
WHEEL:	equ 0xe030
PEDAL:	equ 0xe031
LASTW:	equ 0xe032
LASTP:	equ 0xe033
SWITCH:	equ 0xe034
LASTSW:	equ 0xe035
BATTERY: equ 0xe040		; the battery RAM's first 16 bytes
EEWORDS: equ 0xe050		; EEPROM words 14, 57, 58, 59
EECOPY:	equ 0xe058		; word 15 read back after writing word 14's value to it
TRACK:	equ 0xe060		; the race's track (0 or 1)
TBASE:	equ 0xe061		; its block (word)
NWP:	equ 0xe063		; its waypoints
RLAPS:	equ 0xe064		; its laps
COUNTD:	equ 0xe070		; countdown frames (word)
SECFR:	equ 0xe072		; frames to the next second
TLEFT:	equ 0xe073		; seconds left
LAPS:	equ 0xe074		; the player's laps done (0xff before the line)
PNEXT:	equ 0xe075		; the player's next waypoint
POS:	equ 0xe076		; the player's place
CRASHC:	equ 0xe077		; frames before the next crash sound
SCORE:	equ 0xe07a		; word: the last race's score (thousands)
BEST:	equ 0xe07c		; word: the best score of the records
RACES:	equ 0xe07e		; races finished
HSCOUNT: equ 0xe07f
HSLET:	equ 0xe080		; the initials being entered
HSIDX:	equ 0xe083
HSTIME:	equ 0xe084		; frames left (word)
WACC:	equ 0xe086		; the wheel's turning since the last letter
SKIDC:	equ 0xe087
OVER:	equ 0xe088		; how the race ended: 0 laps, 1 time
GOCLR:	equ 0xe089		; frames the start's word still shows
CARS:	equ 0xe100		; four cars of 16 bytes
; a car: x, y (sixteenths of a pixel), heading (8.8, 0 east, clockwise), speed, next waypoint,
; laps (0xff before the line), picture, visible
C_X:	equ 0
C_Y:	equ 2
C_H:	equ 4
C_SPD:	equ 6
C_WP:	equ 7
C_LAPS:	equ 8
C_PIC:	equ 9
C_VIS:	equ 10
P1:	equ 0xe167
P2:	equ 0xe267
P3:	equ 0xe367
NUMBUF:	equ 0xe180		; digits
BANKSUM: equ 0xe190		; the self-test's bank sums
VIDTEST: equ 0xe1a0		; the self-test's read-back
EETEST:	equ 0xe1a4
BESTNAME: equ 0xe1a8		; initials of the best score

	org 0
	di
	jp start
	ds 0x38 - $
	jp vblank		; interrupt mode 1 (before the table is set up)
	ds 0x66 - $
	retn

start:	ld sp,0xf000
	im 1
	ld hl,FRAMES
	ld b,0
clram:	ld (hl),0
	inc hl
	djnz clram
	ld a,0xff		; no switch held before the first frame
	ld (SWITCH),a
	ld (LASTSW),a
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
	ld a,1			; selection 1: the data window and the battery RAM at 0xa000
	out (0xf0),a
	ld hl,0xa000
	ld de,BATTERY
	ld bc,16
	ldir
	call findbest
	call eesettings
	ld a,(CFG)
	out (0xce),a
	ld a,(CFG+1)
	out (0xcf),a
	xor a
	out (0xcc),a
	out (0xcd),a
	out (0xf4),a		; the sound word's high byte
	ld (P1),a
	ld (P2),a
	ld (P3),a
	ld (RACES),a
	call settrack
	call attract0
	ld a,ivec >> 8		; interrupt mode 2 through the table at ivec
	ld i,a
	im 2
	ei
idle:	halt
	jr idle

	ds 0x200 - $
ivec:	dw vblank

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
; start bit and opcode in bits 7-5 (0xc0 read, 0xa0 write, 0xe0 erase).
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
eeend:	ld a,0x0f
	out (0xc9),a
	ret

; Writes HL to address A.
eewrite: push hl
	ld c,0xa0
	call eecmd
	pop hl
	ld b,16
	call eesend
	jr eeend

; Erases the word at address A.
eeerase: ld c,0xe0
	call eecmd
	jr eeend

; ---- high-score records (bank 1 selected): BEST = the highest valid score of the 54, and
; BESTNAME its initials.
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
	ld a,(ix+0)
	ld (BESTNAME),a
	ld a,(ix+1)
	ld (BESTNAME+1),a
	ld a,(ix+2)
	ld (BESTNAME+2),a
fb2:	ld de,99
	add ix,de
	djnz fb1
	ld (BEST),hl
	ret

; IY = the record SCORE goes into (the first free one, else the lowest when SCORE beats
; it); carry set when it goes into none.
hsslot:	ld ix,RECORDS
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
	jr z,hsnone
	jr c,hsnone
	or a
	ret
hsfree:	push ix
	pop iy
	or a
	ret
hsnone:	scf
	ret

; SCORE and HSLET into their record, then the best score kept in EEPROM word 16 as well.
hiscore: call hsslot
	ret c
	ld a,(HSLET)
	ld (iy+0),a
	ld a,(HSLET+1)
	ld (iy+1),a
	ld a,(HSLET+2)
	ld (iy+2),a
	ld hl,(SCORE)
	ld (iy+12),l
	ld (iy+13),h
	ld (iy+14),0x40
	call findbest
	ld a,16
	call eeerase
	ld hl,(BEST)
	ld a,16
	call eewrite
	ret

; ---- the video ports (the master's are never transparent)
; The pair address of row B, character column C (two pairs a character).
setaddr: push hl
	ld a,b
	rrca
	and 0x80
	ld l,a
	ld a,c
	add a,a
	or l
	ld (0xf800),a
	ld a,b
	srl a
	ld (0xf801),a
	pop hl
	ret

; Prints the string at HL (0 ends it) at row B, column C in the colours at IX.
print:	ld a,(hl)
	or a
	ret z
	inc hl
	push hl
	push bc
	call putch
	pop bc
	pop hl
	inc c
	jr print

; Character A at row B, column C: eight rows of two pairs, each pair's first byte through
; mode 6 (which keeps it in the low latch) and the pair through mode 1 with the increment.
putch:	sub 0x20
	cp 0x40
	jr c,pc1
	ld a,0
pc1:	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	ld de,FONT
	add hl,de
	ld e,8
pcrow:	push de
	call setaddr
	ld a,(hl)
	inc hl
	push hl
	ld d,a
	rrca
	rrca
	rrca
	call pcpair
	ld a,d
	rlca
	call pcpair
	pop hl
	pop de
	inc b
	dec e
	jr nz,pcrow
	ret

; The pair of the four font bits in A's bits 4-1.
pcpair:	and 0x1e
	push ix
	pop hl
	add a,l
	ld l,a
	ld a,(hl)
	out (0x06),a
	inc hl
	ld a,(hl)
	out (0x09),a
	ret

; A as three digits at NUMBUF (then 0).
digits3: ld hl,NUMBUF
	ld b,100
	call dg1
	ld b,10
	call dg1
	add a,'0'
	ld (hl),a
	inc hl
	ld (hl),0
	ret
dg1:	ld c,'0'
dg2:	cp b
	jr c,dg3
	sub b
	inc c
	jr dg2
dg3:	ld (hl),c
	inc hl
	ret

; Prints A's three digits at row B, column C in the colours at IX.
printnum: push bc
	call digits3
	pop bc
	ld hl,NUMBUF
	jp print

; Fills rows B to B + E - 1 from pair column C (D pairs wide) with byte A: mode 5 keeps it in
; the high latch, mode 2 with the increment writes each pair.
fill:	out (0x05),a
	ld h,a
fl1:	push de
	ld a,b
	rrca
	and 0x80
	or c
	ld (0xf800),a
	ld a,b
	srl a
	ld (0xf801),a
	ld a,h
fl2:	out (0x0a),a
	dec d
	jr nz,fl2
	pop de
	inc b
	dec e
	jr nz,fl1
	ret

; The top band (rows 0-23) cleared to the panel's black.
clearband:
	ld b,0
	ld c,0
	ld d,80
	ld e,24
	ld a,0xee
	jp fill

; The panel (rows 56-199, pair columns 20-69) cleared to transparent.
clearpanel:
	ld b,56
	ld c,20
	ld d,50
	ld e,144
	xor a
	jp fill

; Lines of a page: HL = a list of (row, column, string...0), ended by 0xff; IX the colours.
lines:	ld a,(hl)
	cp 0xff
	ret z
	ld b,a
	inc hl
	ld c,(hl)
	inc hl
	push ix
	call print
	pop ix
	inc hl
	jr lines

; ---- the track
; TBASE, NWP and RLAPS of TRACK, its render bit in the control latch.
settrack:
	ld a,(TRACK)
	add a,a
	add a,a
	add a,a
	ld h,a
	ld l,0
	ld de,TRACKS
	add hl,de
	ld (TBASE),hl
	ld de,TINFO
	add hl,de
	ld a,(hl)
	ld (NWP),a
	inc hl
	ld a,(CFG+3)
	or (hl)
	out (0xcb),a
	inc hl
	ld a,(hl)
	ld (RLAPS),a
	ret

; HL = lane A's waypoint C (x in DE, y in A on return; in pixels).
waypoint:
	push bc
	ld hl,(TBASE)
	ld de,TLANES
	add hl,de
	rrca
	rrca
	ld e,a
	ld d,0
	add hl,de
	ld a,c
	add a,a
	add a,a
	ld e,a
	add hl,de
	ld e,(hl)
	inc hl
	ld d,(hl)
	inc hl
	ld a,(hl)
	pop bc
	ret

; The surface under pixel (DE, A): 0 drive, 1 slow, 2 blocked; off the screen blocked.
surface: cp 240
	jr nc,sblk
	push de
	srl d
	rr e
	srl e
	srl e			; E = column (0..39 on the screen)
	ld l,a
	ld a,e
	cp 40
	jr nc,sblk2
	srl l
	srl l
	srl l
	ld h,0			; HL = row
	add hl,hl
	add hl,hl
	add hl,hl
	push hl
	add hl,hl
	add hl,hl
	pop bc
	add hl,bc		; row x 40
	ld d,0
	add hl,de
	ld de,(TBASE)
	add hl,de
	ld a,(hl)
	pop de
	ret
sblk2:	pop de
sblk:	ld a,2
	ret

; The cars on the grid: the player's (IX = CARS) and the computer's, all heading their lanes'
; waypoint 0 (the line).
grid:	ld ix,CARS
	ld hl,(TBASE)
	ld de,TGRID
	add hl,de
	ld b,4
gr1:	ld a,(hl)
	ld (ix+C_X),a
	inc hl
	ld a,(hl)
	ld (ix+C_X+1),a
	inc hl
	ld a,(hl)
	ld (ix+C_Y),a
	inc hl
	ld a,(hl)
	ld (ix+C_Y+1),a
	inc hl
	ld a,(hl)
	ld (ix+C_H+1),a
	ld (ix+C_H),0
	inc hl
	inc hl
	inc hl
	inc hl
	ld (ix+C_SPD),0
	ld (ix+C_WP),0
	ld (ix+C_LAPS),0xff
	ld (ix+C_VIS),1
	call carpic
	ld de,16
	add ix,de
	djnz gr1
	ret

; The car's picture from its heading (eight of them) and its colour (its number).
carpic:	ld a,(ix+C_H+1)
	add a,16
	rlca
	rlca
	rlca
	and 7
	ld c,a
	ld a,4
	sub b			; car number 0..3 from the grid's count
	rlca
	rlca
	rlca
	or c
	ld (ix+C_PIC),a
	ret

; The mailbox: for each car its byte column, row, picture and whether it shows, then the
; command; written through mode 3 with the increment. Then the slave's interrupt (its NMI
; first every 16th frame).
mailbox: ld a,MAILBOX & 0xff
	ld (0xf800),a
	ld a,MAILBOX >> 8
	ld (0xf801),a
	ld ix,CARS
	ld b,4
mb1:	ld l,(ix+C_X)
	ld h,(ix+C_X+1)
	add hl,hl
	add hl,hl
	add hl,hl
	ld a,h			; x / 32: the byte column of the car's middle
	sub 2
	out (0x0b),a
	ld l,(ix+C_Y)
	ld h,(ix+C_Y+1)
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	ld a,h			; y / 16
	sub 4
	out (0x0b),a
	ld a,(ix+C_PIC)
	out (0x0b),a
	ld a,(ix+C_VIS)
	out (0x0b),a
	ld de,16
	add ix,de
	djnz mb1
	ld a,(FLAGCMD)
	out (0x0b),a
	out (0x0b),a
	xor a
	ld (FLAGCMD),a
	ld a,(FRAMES)
	and 15
	ld a,0xf7
	jr nz,kick
	ld a,0xf3
kick:	out (0xc9),a
	ld a,0xff
	out (0xc9),a
	ret

; ---- the frame
vblank:	di			; the board does not clear the enable on taking it
	push af
	push bc
	push de
	push hl
	push ix
	push iy
	ld hl,(FRAMES)
	inc hl
	ld (FRAMES),hl
	call mailbox
	ld a,(WHEEL)
	ld (LASTW),a
	ld a,(PEDAL)
	ld (LASTP),a
	ld a,(SWITCH)
	ld (LASTSW),a
	in a,(0xf9)		; player 1's wheel and pedal
	ld (WHEEL),a
	xor a
	out (0xfe),a
	in a,(0xfd)
	ld (PEDAL),a
	in a,(0xc0)
	ld (SWITCH),a
	ld a,(STATE)
	cp 0x80
	jr nz,vb1
	call race
	jr vbend
vb1:	cp 2
	jr nz,vb2
	call entry
	jr vbend
vb2:	call attract
vbend:	pop iy
	pop ix
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti

; A = how far the wheel turned since the last frame (its position's change, 0..31; Z when
; none); its direction is WHEEL's bit 7.
wheelmove: ld a,(WHEEL)
	and 0x1f
	ld b,a
	ld a,(LASTW)
	and 0x1f
	ld c,a
	ld a,b
	sub c
	and 0x1f
	ret

; START newly pressed on player 1's switch: Z clear.
started: ld a,(SWITCH)
	cpl
	ld b,a
	ld a,(LASTSW)
	and b
	and 0x10
	ret

; ---- attract
attract0:
	ld a,1
	ld (STATE),a
	xor a
	ld (PAGE),a
	ld (STEP),a
	ld hl,360
	ld (PAGET),hl
	ld a,0x50		; the title's tune
	out (0xf2),a
	call grid
	ld a,0
	ld (CARS+C_VIS),a	; the player's car stays in the garage
	ret

attract: call started
	jp nz,newrace
	ld hl,(PAGET)
	dec hl
	ld (PAGET),hl
	ld a,h
	or l
	jr nz,at1
	call clearpanel
	ld a,(PAGE)
	inc a
	cp 3
	jr c,at0
	xor a
at0:	ld (PAGE),a
	xor a
	ld (STEP),a
	ld hl,360
	ld (PAGET),hl
	ld a,(PAGE)
	cp 2
	jp z,selftest
at1:	ld a,(PAGE)
	or a
	jr nz,at2
	; the title: the computer's cars run their laps
	ld ix,CARS+16
	call cpucar
	ld ix,CARS+32
	call cpucar
	ld ix,CARS+48
	call cpucar
	ld a,(STEP)
	or a
	ret nz
	inc a
	ld (STEP),a
	ld (CARS+16+C_VIS),a
	ld (CARS+32+C_VIS),a
	ld (CARS+48+C_VIS),a
	call clearband
	ld ix,INK_W
	ld hl,titlelines
	call lines
	ld a,(BEST)
	ld b,8
	ld c,31
	ld ix,INK_Y
	call printnum
	ld hl,thousand
	ld ix,INK_Y
	call print
	ret
at2:	; the high scores: the cars leave the screen, the table and the flag come up
	xor a
	ld (CARS+16+C_VIS),a
	ld (CARS+32+C_VIS),a
	ld (CARS+48+C_VIS),a
	ld a,(STEP)
	cp 1
	jr z,at3
	ret nc
	inc a
	ld (STEP),a
	ld ix,INK_W
	ld hl,hslines
	jp lines
at3:	inc a
	ld (STEP),a
	ld a,1
	ld (FLAGCMD),a
	jp hstable

titlelines:
	db 8, 1
	defm "KELVRIN OFF ROAD"
	db 0
	db 8, 20
	defm "START"
	db 0
	db 8, 26
	defm "BEST"
	db 0
	db 0xff
thousand:	defm "000"
	db 0

hslines:	db 60, 12
	defm "  HIGH SCORES   "
	db 0
	db 0xff

; The eight best records, best first: rank, initials and score. Each pass takes the highest
; record not yet shown (marker bit 0 set while shown), then the markers are put back.
hstable: ld b,8
	ld c,1
ht1:	push bc
	ld ix,RECORDS
	ld iy,0
	ld hl,0
	ld b,54
ht2:	ld a,(ix+14)		; HL = the best so far + 1 (0: none yet)
	cp 0x40
	jr nz,ht3
	ld e,(ix+12)
	ld d,(ix+13)
	push hl
	ex de,hl
	or a
	sbc hl,de
	pop hl
	jr c,ht3		; an equal score later on stays behind the first
	ld l,(ix+12)
	ld h,(ix+13)
	inc hl
	push ix
	pop iy
ht3:	ld de,99
	add ix,de
	djnz ht2
	pop bc
	push iy
	pop hl
	ld a,h
	or l
	jr z,htend
	ld (iy+14),0x41
	push bc
	push iy
	ld a,c
	add a,'0'
	ld (NUMBUF+8),a
	ld a,' '
	ld (NUMBUF+9),a
	ld a,(iy+0)
	ld (NUMBUF+10),a
	ld a,(iy+1)
	ld (NUMBUF+11),a
	ld a,(iy+2)
	ld (NUMBUF+12),a
	ld a,' '
	ld (NUMBUF+13),a
	xor a
	ld (NUMBUF+14),a
	ld a,c			; row 72 + 12 x rank
	ld b,a
	add a,a
	add a,b
	add a,a
	add a,a
	add a,64
	ld b,a
	push bc
	ld c,13
	ld hl,NUMBUF+8
	ld ix,INK_W
	call print
	pop bc
	pop iy
	push iy
	ld a,(iy+12)
	ld c,19
	ld ix,INK_Y
	call printnum
	ld hl,thousand
	ld ix,INK_Y
	call print
	pop iy
	pop bc
	inc c
	dec b
	jp nz,ht1
htend:	ld ix,RECORDS		; the markers back
	ld b,54
	ld de,99
ht4:	ld a,(ix+14)
	cp 0x41
	jr nz,ht5
	ld (ix+14),0x40
ht5:	add ix,de
	djnz ht4
	ret

; ---- the self-test: interrupt mode 0 (the frame's interrupt only wakes the processor),
; frames taken from the status bit of port 0xd1. It reads every input port, sums a page of
; each master bank selection, erases, writes and reads back an EEPROM word, writes and reads
; back overlay bytes through every read mode, resets the slave and starts it again, and shows
; the results; START leaves it for a race as from any attract page.
selftest:
	ld sp,0xf000		; leaves the interrupt for good
	im 0
	ei
	call clearpanel
	ld ix,INK_W
	ld hl,stlines
	call lines
	; the banks: selections 0-7, the sum of the window's first 256 bytes each
	ld iy,BANKSUM
	ld c,0
st1:	ld a,c
	out (0xf0),a
	ld hl,0x2000
	ld b,0
	xor a
st2:	add a,(hl)
	inc hl
	djnz st2
	ld (iy+0),a
	inc iy
	inc c
	ld a,c
	cp 8
	jr nz,st1
	ld a,1
	out (0xf0),a
	; the EEPROM: word 60 erased (0), then written and read back
	ld a,60
	call eeerase
	ld a,60
	call eeread
	ld (EETEST),hl
	ld hl,0x5aa5
	ld a,60
	call eewrite
	ld a,60
	call eeread
	ld (EETEST+2),hl
	; the overlay: a pair written at a hidden address and read back through modes 6, 5, 3
	ld a,0x10
	ld (0xf800),a
	ld a,0x7e
	ld (0xf801),a
	ld a,0x12
	out (0x03),a
	ld a,0x34
	out (0x03),a
	in a,(0x06)
	ld (VIDTEST),a
	in a,(0x05)
	ld (VIDTEST+1),a
	ld a,0x10
	ld (0xf800),a
	in a,(0x0b)
	ld (VIDTEST+2),a
	in a,(0x0b)
	ld (VIDTEST+3),a
	; the slave: reset and started again
	ld a,0xfe
	out (0xc9),a
	ld a,0xff
	out (0xc9),a
	call stshow
	ld hl,240
	ld (PAGET),hl
stloop:	in a,(0xd1)		; a frame: bit 1 clear in the vertical blank
	bit 1,a
	jr nz,stloop
stwait:	in a,(0xd1)
	bit 1,a
	jr z,stwait
	ld a,(SWITCH)
	ld (LASTSW),a
	in a,(0xc0)
	ld (SWITCH),a
	ld hl,(FRAMES)
	inc hl
	ld (FRAMES),hl
	call mailbox
	ld a,(FRAMES)
	and 7
	call z,stports
	call started
	jr nz,stout
	ld hl,(PAGET)
	dec hl
	ld (PAGET),hl
	ld a,h
	or l
	jr nz,stloop
	call clearpanel
	xor a
	ld (PAGE),a
	ld (STEP),a
	ld hl,360
	ld (PAGET),hl
	jr stback
stout:	call clearpanel
	call newrace
stback:	di
	ld sp,0xf000
	im 2
	ei
	jp idle

stlines:	db 60, 12
	defm "   SELF TEST    "
	db 0
	db 72, 12
	defm "SW    SL    LT  "
	db 0
	db 84, 12
	defm "ST    SN    L2  "
	db 0
	db 96, 12
	defm "W1    W2    W3  "
	db 0
	db 108, 12
	defm "P1    P2    P3  "
	db 0
	db 120, 12
	defm "BANKS           "
	db 0
	db 144, 12
	defm "EEPROM          "
	db 0
	db 156, 12
	defm "VIDEO           "
	db 0
	db 168, 12
	defm "IM 0  SLAVE OK  "
	db 0
	db 0xff

; One value in hex at row B, column C (yellow).
hex:	push af
	rrca
	rrca
	rrca
	rrca
	call hexd
	pop af
hexd:	and 15
	add a,'0'
	cp '9'+1
	jr c,hx1
	add a,7
hx1:	push bc
	ld ix,INK_Y
	call putch
	pop bc
	inc c
	ret

; The input ports, read every eighth frame.
stports: in a,(0xc0)		; switches
	ld b,72
	ld c,15
	call hex
	in a,(0xc1)		; the slave's halt
	ld c,21
	call hex
	in a,(0xc3)		; the control latch
	ld c,27
	call hex
	in a,(0xd1)		; status and EEPROM data
	ld b,84
	ld c,15
	call hex
	in a,(0xf2)		; the sound status
	ld c,21
	call hex
	in a,(0xd3)		; the latch's other port
	ld c,27
	call hex
	in a,(0xf9)		; the three wheels
	ld b,96
	ld c,15
	call hex
	in a,(0xfb)
	ld c,21
	call hex
	in a,(0xf8)
	ld c,27
	call hex
	ld e,0			; the three pedals
	ld c,15
stp1:	ld a,e
	out (0xfe),a
	in a,(0xfd)
	ld b,108
	push de
	call hex
	pop de
	ld a,c			; hex moved on by two
	add a,4
	ld c,a
	inc e
	ld a,e
	cp 3
	jr nz,stp1
	in a,(0xfe)
	in a,(0xff)
	ret

; The results that do not change.
stshow:	ld iy,BANKSUM
	ld b,132
	ld c,12
sts1:	ld a,(iy+0)
	push bc
	call hex
	pop bc
	inc c
	inc c
	inc iy
	ld a,c
	cp 28
	jr nz,sts1
	ld a,(EETEST+1)		; 0000 after the erase, then 5AA5
	ld b,144
	ld c,19
	call hex
	ld a,(EETEST)
	call hex
	inc c
	ld a,(EETEST+3)
	call hex
	ld a,(EETEST+2)
	call hex
	ld a,(VIDTEST)		; 12 34 12 34
	ld b,156
	ld c,18
	call hex
	ld a,(VIDTEST+1)
	call hex
	ld a,(VIDTEST+2)
	call hex
	ld a,(VIDTEST+3)
	call hex
	ret

; ---- the race
newrace: ld a,0x51		; every sound stops
	out (0xf2),a
	call clearpanel
	ld a,(CFG+9)		; the track pack takes its tracks in turn
	dec a
	jr z,nr1
	ld a,(RACES)
	and 1
nr1:	ld (TRACK),a
	call settrack
	call grid
	ld a,0x80
	ld (STATE),a
	ld a,3
	ld (P1),a
	xor a
	ld (RPHASE),a
	ld (OVER),a
	ld (CRASHC),a
	ld (SKIDC),a
	ld (GOCLR),a
	ld hl,0
	ld (SCORE),hl
	ld hl,180
	ld (COUNTD),hl
	ld a,60
	ld (SECFR),a
	ld a,(CFG+10)
	ld (TLEFT),a
	ld a,0xff
	ld (LAPS),a
	xor a
	ld (PNEXT),a
	ld a,4
	ld (POS),a
	ld a,0x84		; the start tone (call 4)
	out (0xf2),a
	call clearband
	ld ix,INK_W
	ld hl,hudlines
	call lines
	ld hl,count3
	ld b,112
	ld c,19
	ld ix,INK_YC
	call print
	ld a,(RLAPS)
	ld b,8
	ld c,8
	ld ix,INK_Y
	call printnum
	jp hud

hudlines:	db 8, 0
	defm "LAP 000/"
	db 0
	db 8, 12
	defm "POS"
	db 0
	db 8, 18
	defm "TIME"
	db 0
	db 8, 27
	defm "SCORE"
	db 0
	db 8, 37
	defm "000"
	db 0
	db 0xff

race:	ld a,(RPHASE)
	or a
	jr nz,rc1
	; the countdown: a beep a second, then the start and the engine
	ld hl,(COUNTD)
	dec hl
	ld (COUNTD),hl
	ld a,l
	ld hl,count2
	cp 120
	jr z,rcbeep
	ld hl,count1
	cp 60
	jr z,rcbeep
	or a
	ret nz
	ld a,1
	ld (RPHASE),a
	ld a,0x0f
	out (0xf2),a
	ld a,0x15		; the engine's loop
	out (0xf2),a
	ld a,60
	ld (GOCLR),a
	ld hl,golabel
	jr rcshow
rcbeep:	ld a,0x0e
	out (0xf2),a
rcshow:	ld b,112
	ld c,19
	ld ix,INK_YC
	jp print
rc1:	cp 2
	jp z,finish
	ld a,(GOCLR)		; the start's word goes a second after it
	or a
	jr z,rc1a
	dec a
	ld (GOCLR),a
	jr nz,rc1a
	ld hl,blank2
	ld b,112
	ld c,19
	ld ix,INK_WC
	call print
rc1a:	call player
	ld ix,CARS+16
	call cpucar
	ld ix,CARS+32
	call cpucar
	ld ix,CARS+48
	call cpucar
	call place
	ld a,(SECFR)		; the clock
	dec a
	ld (SECFR),a
	jr nz,rc2
	ld a,60
	ld (SECFR),a
	ld a,(TLEFT)
	dec a
	ld (TLEFT),a
	jr z,timeup
	cp 11
	jr nc,rc2
	ld a,0x13		; the last ten seconds
	out (0xf2),a
rc2:	ld a,(FRAMES)		; the band's figures, every fourth frame
	and 3
	call z,hud
	; the end: the player's laps, or a computer's car's
	ld a,(RLAPS)
	ld b,a
	ld a,(LAPS)
	cp b
	jr z,endrace
	ld a,(CARS+16+C_LAPS)
	cp b
	jr z,endrace
	ld a,(CARS+32+C_LAPS)
	cp b
	jr z,endrace
	ld a,(CARS+48+C_LAPS)
	cp b
	jr z,endrace
	ret
timeup:	ld a,1
	ld (OVER),a
endrace: call hud
	ld a,2
	ld (RPHASE),a
	ld hl,180
	ld (COUNTD),hl
	ld a,4			; player 1's game is over
	ld (P1),a
	ld a,0x51		; every sound stops, then the finish
	out (0xf2),a
	ld a,0x0a
	out (0xf2),a
	; score: 3 a lap, 25/15/8/0 for the place, a quarter of the seconds left
	ld a,(LAPS)
	inc a
	jr z,sc1
	dec a
sc1:	ld b,a
	add a,a
	add a,b
	ld b,a
	ld a,(POS)
	ld e,a
	ld d,0
	ld hl,placebonus-1
	add hl,de
	ld a,(hl)
	add a,b
	ld b,a
	ld a,(OVER)
	or a
	jr nz,sc2
	ld a,(TLEFT)
	srl a
	srl a
	add a,b
	ld b,a
sc2:	ld l,b
	ld h,0
	ld (SCORE),hl
	ld a,(RACES)
	inc a
	ld (RACES),a
	call hud
	ld hl,finlabel
	ld a,(OVER)
	or a
	jr z,sc3
	ld hl,timelabel
sc3:	ld b,8
	ld c,18
	ld ix,INK_Y
	jp print

golabel:	defm "GO"
	db 0
count3:	defm "3 "
	db 0
count2:	defm "2 "
	db 0
count1:	defm "1 "
	db 0
blank2:	defm "  "
	db 0
finlabel:	defm "FINISH   "
	db 0
timelabel:	defm "TIME UP  "
	db 0
placebonus: db 25, 15, 8, 0

finish:	ld hl,(COUNTD)
	dec hl
	ld (COUNTD),hl
	ld a,l			; half a second before the entry the slave wipes the cars
	cp 30
	jr nz,fn0
	xor a
	ld (CARS+C_VIS),a
	ld (CARS+16+C_VIS),a
	ld (CARS+32+C_VIS),a
	ld (CARS+48+C_VIS),a
fn0:	ld a,h
	or l
	ret nz
	; a score the records take goes to the entry; otherwise back to attract
	ld a,(SCORE)
	or a
	jr z,fin1
	call hsslot
	jr c,fin1
	ld a,2
	ld (STATE),a
	ld a,(CFG+6)
	ld (HSLET),a
	ld a,(CFG+7)
	ld (HSLET+1),a
	ld a,(CFG+8)
	ld (HSLET+2),a
	xor a
	ld (HSIDX),a
	ld (WACC),a
	ld hl,1280
	ld (HSTIME),hl
	call clearband
	ld ix,INK_W
	ld hl,entrylines
	call lines
	ld a,(SCORE)
	ld b,96
	ld c,20
	ld ix,INK_Y
	call printnum
	ld hl,thousand
	call print
	jp showlet
fin1:	call clearband
	call attract0
	ret

entrylines:
	db 8, 1
	defm "ENTER YOUR INITIALS"
	db 0
	db 8, 28
	defm "TIME"
	db 0
	db 72, 12
	defm " NEW HIGH SCORE "
	db 0
	db 96, 12
	defm "SCORE           "
	db 0
	db 120, 12
	defm "                "
	db 0
	db 144, 12
	defm "WHEEL:  LETTER  "
	db 0
	db 156, 12
	defm "PEDAL:  ENTER   "
	db 0
	db 0xff

; The three letters, the one being entered in yellow.
showlet: ld b,120
	ld c,18
	ld hl,HSLET
	ld e,0
sl1:	push hl
	push de
	ld a,(HSIDX)
	cp e
	ld ix,INK_W
	jr nz,sl2
	ld ix,INK_Y
sl2:	ld a,(hl)
	push bc
	call putch
	pop bc
	inc c
	inc c
	pop de
	pop hl
	inc hl
	inc e
	ld a,e
	cp 3
	jr nz,sl1
	ret

; ---- the high-score entry: the wheel turns the letter, a pedal press or START enters it;
; when the time runs out the letters stand as they are.
entry:	ld hl,(HSTIME)
	dec hl
	ld (HSTIME),hl
	ld a,h
	or l
	jp z,endentry
	ld a,(FRAMES)
	and 15
	jr nz,en1
	ld hl,(HSTIME)		; seconds left: frames / 64 is near enough a second's count
	add hl,hl
	add hl,hl
	ld a,h
	ld b,8
	ld c,33
	ld ix,INK_Y
	call printnum
en1:	call wheelmove		; the wheel's turning since the last frame
	jr z,en4
	ld b,a
	ld a,(WHEEL)
	bit 7,a
	ld a,(WACC)
	jr nz,en2
	add a,b
	jr en3
en2:	sub b
en3:	ld (WACC),a
en4:	ld a,(WACC)
	cp 0x80
	jr nc,enleft
	cp 6
	jr c,en6
	ld a,1
	jr enturn
enleft:	cp 0x100-6+1
	jr nc,en6
	ld a,0xff
enturn:	ld b,a
	xor a
	ld (WACC),a
	ld a,(HSIDX)
	ld e,a
	ld d,0
	ld hl,HSLET
	add hl,de
	ld a,(hl)
	add a,b
	cp 'A'-1
	jr nz,en5
	ld a,'Z'
en5:	cp 'Z'+1
	jr nz,en5a
	ld a,'A'
en5a:	ld (hl),a
	ld a,0x11
	out (0xf2),a
	call showlet
en6:	ld a,(PEDAL)		; a pedal press or START enters the letter
	or a
	jr z,en7
	ld a,(LASTP)
	or a
	jr z,enter
en7:	call started
	ret z
enter:	ld a,0x12
	out (0xf2),a
	ld a,(HSIDX)
	inc a
	ld (HSIDX),a
	cp 3
	jp c,showlet
endentry:
	call hiscore
	call clearband
	call clearpanel
	call attract0
	ld a,1			; straight to the table
	ld (PAGE),a
	ret

; ---- the player's car (IX = CARS)
player:	ld ix,CARS
	; steering: the wheel's turning, a quarter of it in 256ths of a turn
	call wheelmove
	jr z,pl2
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl		; x 64: a quarter of a 256th a step
	ex de,hl
	ld l,(ix+C_H)
	ld h,(ix+C_H+1)
	ld a,(WHEEL)
	bit 7,a
	jr nz,pl1
	add hl,de
	jr pl1a
pl1:	or a
	sbc hl,de
pl1a:	ld (ix+C_H),l
	ld (ix+C_H+1),h
pl2:	; the pedal: up to the road's or the grass's top speed
	call carxy
	call surface
	ld c,a
	ld a,(SPEEDS+3)
	ld b,a
	ld a,c
	or a
	jr z,pl3
	ld a,(SPEEDS+4)
	ld b,a
	ld a,(ix+C_SPD)		; off the road: a skid now and then
	cp 20
	jr c,pl3
	ld a,(SKIDC)
	or a
	jr nz,pl3
	ld a,30
	ld (SKIDC),a
	ld a,0x0c
	out (0xf2),a
pl3:	ld a,(SKIDC)
	or a
	jr z,pl3a
	dec a
	ld (SKIDC),a
pl3a:	ld a,(CRASHC)
	or a
	jr z,pl3b
	dec a
	ld (CRASHC),a
pl3b:	ld a,(ix+C_SPD)
	ld c,a
	ld a,(PEDAL)
	or a
	ld a,c
	jr z,pl5
	cp b
	jr nc,pl4
	inc a
	jr pl6
pl4:	jr z,pl6
	dec a			; above the limit (just left the road): slows
pl5:	or a
	jr z,pl6
	dec a
	cp b
	jr c,pl6
	jr z,pl6
	dec a
pl6:	ld (ix+C_SPD),a
	; the move along the heading
	ld a,(ix+C_H+1)
	add a,4
	rrca
	rrca
	and 0x3e
	ld l,a
	ld h,DIRS >> 8
	ld a,(hl)
	inc hl
	ld c,(hl)
	push bc
	ld e,(ix+C_SPD)
	call muls
	call sra6
	ld e,(ix+C_X)
	ld d,(ix+C_X+1)
	add hl,de
	push hl
	pop iy			; IY = the new x
	pop bc
	ld a,c
	ld e,(ix+C_SPD)
	call muls
	call sra6
	ld e,(ix+C_Y)
	ld d,(ix+C_Y+1)
	add hl,de		; HL = the new y
	push hl
	; blocked there (a tree, a barrier, the screen's edge): the car stays and loses speed
	push iy
	pop de
	call pixels
	call surface
	pop hl
	cp 2
	jr nz,pl7
	ld a,(ix+C_SPD)
	srl a
	srl a
	ld (ix+C_SPD),a
	call crash
	jr pl8
pl7:	ld (ix+C_Y),l
	ld (ix+C_Y+1),h
	push iy
	pop hl
	ld (ix+C_X),l
	ld (ix+C_X+1),h
pl8:	call collide
	ld b,0
	call carpicp
	; progress: the centre line's next waypoint within 20 pixels
	ld a,(PNEXT)
	ld c,a
	xor a
	call waypoint		; DE = x, A = y
	push af
	call carxy		; DE = x, A = y of the car
	pop bc			; B = the waypoint's y
	sub b
	jr nc,pl9
	neg
pl9:	cp 20
	ret nc
	push de
	ld a,(PNEXT)
	ld c,a
	xor a
	call waypoint
	pop hl
	or a
	sbc hl,de
	jr nc,pl10
	ex de,hl
	ld hl,0
	or a
	sbc hl,de
pl10:	ld de,20
	or a
	sbc hl,de
	ret nc
	ld a,(PNEXT)		; reached
	or a
	jr nz,pl11
	ld a,(LAPS)		; the line: a lap
	inc a
	ld (LAPS),a
	jr z,pl11
	ld b,a
	ld a,(RLAPS)
	dec a
	cp b
	ld a,0x0d
	jr nz,pl10a
	ld a,0x10		; the last lap begins
pl10a:	out (0xf2),a
pl11:	ld a,(NWP)
	ld b,a
	ld a,(PNEXT)
	inc a
	cp b
	jr c,pl12
	xor a
pl12:	ld (PNEXT),a
	ret

; DE = the car's x, A = its y, in pixels.
carxy:	ld e,(ix+C_X)
	ld d,(ix+C_X+1)
	ld l,(ix+C_Y)
	ld h,(ix+C_Y+1)
pixels:	ld b,4
px1:	srl d
	rr e
	srl h
	rr l
	djnz px1
	ld a,l
	ret

; The car's picture from its heading for car B.
carpicp: ld a,(ix+C_H+1)
	add a,16
	rlca
	rlca
	rlca
	and 7
	ld c,a
	ld a,b
	rlca
	rlca
	rlca
	or c
	ld (ix+C_PIC),a
	ret

crash:	ld a,(CRASHC)
	or a
	ret nz
	ld a,40
	ld (CRASHC),a
	ld a,0x0b
	out (0xf2),a
	ret

; The player's car against the computer's: within 7 pixels both ways halves its speed.
collide: ld iy,CARS+16
	ld b,3
co1:	push bc
	ld l,(iy+C_X)
	ld h,(iy+C_X+1)
	ld e,(ix+C_X)
	ld d,(ix+C_X+1)
	call near7
	jr nc,co2
	ld l,(iy+C_Y)
	ld h,(iy+C_Y+1)
	ld e,(ix+C_Y)
	ld d,(ix+C_Y+1)
	call near7
	jr nc,co2
	ld a,(ix+C_SPD)
	srl a
	ld (ix+C_SPD),a
	call crash
co2:	ld de,16
	add iy,de
	pop bc
	djnz co1
	ret

; Carry set when |HL - DE| < 7 pixels (112 sixteenths).
near7:	or a
	sbc hl,de
	jr nc,nr7
	ex de,hl
	ld hl,0
	or a
	sbc hl,de
nr7:	ld de,112
	or a
	sbc hl,de
	ret

; ---- a computer's car (IX): along its lane at its speed, one axis at a time.
cpucar:	push ix
	pop hl
	ld a,l
	rrca
	rrca
	rrca
	rrca
	and 3			; the car's number 1..3 is its lane
	ld (NUMBUF+15),a
	ld e,a
	ld d,0
	ld hl,SPEEDS-1
	add hl,de
	ld a,(hl)
	ld (ix+C_SPD),a
	ld a,(RPHASE)		; in the race's countdown and after it the cars wait
	ld b,a
	ld a,(STATE)
	cp 0x80
	jr nz,cc0
	ld a,b
	cp 1
	ret nz
cc0:	ld a,(ix+C_WP)
	ld c,a
	ld a,(NUMBUF+15)
	call waypoint		; DE = x, A = y (pixels)
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	push hl			; the target's y x 16
	ex de,hl
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl		; the target's x x 16
	ld e,(ix+C_X)
	ld d,(ix+C_X+1)
	or a
	sbc hl,de		; HL = target x - x
	jr z,ccy
	ld b,0			; east
	jp p,cc1
	ld b,128		; west
	ex de,hl
	ld hl,0
	or a
	sbc hl,de
cc1:	call ccstep		; HL = the step along it
	ld e,(ix+C_X)
	ld d,(ix+C_X+1)
	ld a,b
	or a
	jr nz,cc2
	add hl,de
	jr cc3
cc2:	ex de,hl
	or a
	sbc hl,de
cc3:	ld (ix+C_X),l
	ld (ix+C_X+1),h
	pop hl
	jr ccpic
ccy:	pop hl
	ld e,(ix+C_Y)
	ld d,(ix+C_Y+1)
	or a
	sbc hl,de		; HL = target y - y
	jr z,ccnext
	ld b,64			; south
	jp p,cc4
	ld b,192		; north
	ex de,hl
	ld hl,0
	or a
	sbc hl,de
cc4:	call ccstep
	ld e,(ix+C_Y)
	ld d,(ix+C_Y+1)
	ld a,b
	cp 64
	jr nz,cc5
	add hl,de
	jr cc6
cc5:	ex de,hl
	or a
	sbc hl,de
cc6:	ld (ix+C_Y),l
	ld (ix+C_Y+1),h
ccpic:	ld (ix+C_H+1),b
	ld a,(NUMBUF+15)
	ld b,a
	jp carpicp
ccnext:	ld a,(ix+C_WP)		; reached: the line counts a lap
	or a
	jr nz,ccn1
	inc (ix+C_LAPS)
ccn1:	inc a
	ld b,a
	ld a,(NWP)
	cp b
	ld a,b
	jr nz,ccn2
	xor a
ccn2:	ld (ix+C_WP),a
	ret

; HL = min(HL, the car's speed).
ccstep:	ld e,(ix+C_SPD)
	ld d,0
	push hl
	or a
	sbc hl,de
	pop hl
	ret c
	ex de,hl
	ret

; The player's place: one more for each computer's car further on (laps, then waypoints).
place:	ld a,(LAPS)
	inc a
	rlca
	rlca
	rlca
	rlca
	ld b,a
	ld a,(PNEXT)
	or a
	jr nz,pc2
	ld a,(NWP)		; heading for the line: the last stretch
pc2:	add a,b
	ld b,a
	ld c,1
	ld ix,CARS+16
	ld e,3
pc3:	ld a,(ix+C_LAPS)
	inc a
	rlca
	rlca
	rlca
	rlca
	ld d,a
	ld a,(ix+C_WP)
	or a
	jr nz,pc4
	ld a,(NWP)
pc4:	add a,d
	cp b
	jr c,pc5
	jr z,pc5
	inc c
pc5:	push de
	ld de,16
	add ix,de
	pop de
	dec e
	jr nz,pc3
	ld a,c
	ld (POS),a
	ret

; The band's figures: lap, place, seconds, score so far.
hud:	ld a,(LAPS)		; the lap under way: 1 before the line, at most the last
	inc a
	jr nz,hd1
	inc a
hd1:	ld b,a
	ld a,(RLAPS)
	cp b
	jr c,hd1a
	ld a,b
hd1a:	ld b,8
	ld c,4
	ld ix,INK_Y
	call printnum
	ld a,(POS)
	add a,'0'
	ld b,8
	ld c,16
	ld ix,INK_Y
	call putch
	ld a,(TLEFT)
	ld b,8
	ld c,23
	ld ix,INK_Y
	call printnum
	ld a,(SCORE)
	ld b,8
	ld c,34
	ld ix,INK_Y
	jp printnum

; HL = A (signed) x E (unsigned).
muls:	or a
	jp p,mulu
	neg
	call mulu
	xor a
	sub l
	ld l,a
	sbc a,a
	sub h
	ld h,a
	ret
mulu:	ld d,0
	ld hl,0
	ld b,8
mu1:	add hl,hl
	rla
	jr nc,mu2
	add hl,de
mu2:	djnz mu1
	ret

; HL >>= 6, keeping the sign.
sra6:	ld b,6
sr1:	sra h
	rr l
	djnz sr1
	ret
