; Master bank register at port F0h: records the first and last byte of the ROM window for
; selections 0 to 7 and for FFh, then writes the RAM window under selections 1 and 2.
	org 0
	ld sp,0xf000
	ld hl,0xe000
	ld b,8
	xor a
next:	out (0xf0),a
	ld c,a
	ld a,(0x2000)
	ld (hl),a
	inc hl
	ld a,(0x9fff)
	ld (hl),a
	inc hl
	ld a,c
	inc a
	djnz next
	ld a,0xff
	out (0xf0),a
	ld a,(0x2000)
	ld (hl),a
	ld a,1
	out (0xf0),a
	ld a,0x5a
	ld (0xa000),a
	ld (0xdfff),a
	ld a,2
	out (0xf0),a
	ld a,0xa5
	ld (0xa000),a
	halt
