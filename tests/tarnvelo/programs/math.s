| The math device: sine and cosine of six angles, a product and a transposed product.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	lea angles,%a1
	lea 0x900100,%a2
	moveq #5,%d7
trig:	move.w #20,0x914002
	move.w (%a1),0x911000
	move.w 0x911000,(%a2)+		| sine
	move.w #21,0x914002
	move.w (%a1)+,0x911000
	move.w 0x911000,(%a2)+		| cosine
	dbra %d7,trig
	move.w #16,0x914002
	lea identity,%a1
	bsr params
	bsr results
	move.w #14,0x914002
	lea single,%a1
	bsr params
	bsr results
idle:	bra.s idle

params:	moveq #14,%d7
1:	move.w (%a1)+,0x911000
	dbra %d7,1b
	rts
| Six result words and a seventh past them.
results: moveq #6,%d7
2:	move.w 0x911000,(%a2)+
	dbra %d7,2b
	rts

angles:	.word 0x0000,0x2000,0x4000,0x8000,0xC000,0xFFFF
identity: .word 0x4000,0,0, 0,0x4000,0, 0,0,0x4000, 0,1, 0,2, 0,3
single:	.word 0,0x4000,0, 0,0,0, 0,0,0, 1,0, 0,0, 0,0
