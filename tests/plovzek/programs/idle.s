| The idle loop's shift: D1 is the word shifted, D2 nonzero runs the same shift away from
| 0x1A712. After the shift D7 and then D6 count; then the program spins.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	lea 0xFF8000,%a0
	move.w %d1,(%a0)
	tst.w %d2
	bne.s away
	jmp 0x1A712
away:	asr.w (%a0)
	addq.l #1,%d7
	addq.l #1,%d6
spin:	bra.s spin
	.org 0x1A712
	asr.w (%a0)
	addq.l #1,%d7
	addq.l #1,%d6
spin2:	bra.s spin2
