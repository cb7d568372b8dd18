| The idle loop's word shift at 0x1A712 ends the slice when it shifts out a 0.
	.text
	.org 0
	.long 0x8000
	.long start
	.org 0x400
start:	lea 0x9000,%a0
	jmp idle
	.org 0x1a712
idle:	asr.w (%a0)
	nop
	nop
	bra.s idle
