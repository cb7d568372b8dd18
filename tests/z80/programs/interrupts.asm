; Mode 1 ticks and non-maskable kicks; the main program halts after five ticks.
	org 0
	jp start
	ds 0x38 - $
tick:	push af
	ld a,(ticks)
	inc a
	ld (ticks),a
	pop af
	ret
	ds 0x66 - $
kick:	push hl
	ld hl,kicks
	inc (hl)
	pop hl
	retn
start:	ld sp,0xf000
	im 1
	ei
wait:	ld a,(ticks)
	cp 5
	jr c,wait
	halt
	ld a,1			; reached only if an interrupt returned past the HALT
	ld (after),a
	jr $
	ds 0x200 - $
ticks:	defb 0
kicks:	defb 0
after:	defb 0
