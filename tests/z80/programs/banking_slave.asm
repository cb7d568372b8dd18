; Slave bank register at address C000h: records the first and last byte of the window for
; every value 0 to 15.
	org 0
	ld sp,0xf000
	ld hl,0xe000
	ld b,16
	xor a
next:	ld (0xc000),a
	ld c,a
	ld a,(0x4000)
	ld (hl),a
	inc hl
	ld a,(0xbfff)
	ld (hl),a
	inc hl
	ld a,c
	inc a
	djnz next
	halt
