; Interrupt modes: mode 0 runs the RST the device supplies, mode 2 calls through the table
; addressed by I and the device's byte.
	org 0
	jp start
	ds 0x28 - $
rst28:	push hl
	ld hl,rsts
	inc (hl)
	pop hl
	ret
start:	ld sp,0xf000
	im 0
	ei
wait0:	ld a,(rsts)
	or a
	jr z,wait0
	ld a,table / 256
	ld i,a
	im 2
wait2:	ld a,(vectored)
	or a
	jr z,wait2
	im 1
	halt
vec:	push hl
	ld hl,vectored
	inc (hl)
	pop hl
	ret
	ds 0x200 - $
rsts:	defb 0
vectored: defb 0
	ds 0x310 - $
table:	defw vec
