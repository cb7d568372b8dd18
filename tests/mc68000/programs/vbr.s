| The vector base register moves the autovectors.
	.text
	.org 0
	.long 0x8000
	.long start
	.org 0x400
start:	move.l #0x1000,%d0
	movec %d0,%vbr
	movec %vbr,%a1
	move.w #0x2000,%sr
idle:	bra.s idle

	.org 0x1068			| 0x1000 + 0x60 + 4 * 2
	.long level2
	.org 0x1100
level2:	moveq #2,%d2
	rte
