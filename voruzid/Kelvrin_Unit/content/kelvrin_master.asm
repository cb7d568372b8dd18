; Master processor of the generated off-road content: palette from ROM bank 2, a copy of the
; battery RAM's first bytes, a game state and player statuses, a playfield that scrolls every
; frame, and the slave driven from the vertical blank. The content tool writes the settings at
; CFG (scroll Y, scroll step, render control, first game state).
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
	ld a,2
	out (0xf0),a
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
	ei
idle:	halt
	jr idle

vblank:	push af
	push bc
	push hl
	ld hl,(FRAMES)
	inc hl
	ld (FRAMES),hl
	ld a,(CFG+2)		; scroll X moves by the step every frame
	ld c,a
	ld b,0
	ld hl,(SCROLLX)
	add hl,bc
	ld (SCROLLX),hl
	ld a,l
	out (0xcc),a
	ld a,h
	out (0xcd),a
	in a,(0xf9)		; player 1's wheel and pedal
	ld (WHEEL),a
	xor a
	out (0xfe),a
	in a,(0xfd)
	ld (PEDAL),a
	in a,(0xc0)		; player 1's start: racing, player 1 in play
	bit 4,a
	jr nz,nostart
	ld a,0x80
	ld (STATE),a
	ld a,3
	ld (P1),a
nostart: ld a,(FRAMES)		; the slave: an interrupt every frame, an NMI first every 16th
	and 15
	ld a,0xf7
	jr nz,kick
	ld a,0xf3
kick:	out (0xc9),a
	ld a,0xff
	out (0xc9),a
	pop hl
	pop bc
	pop af
	ei
	reti
