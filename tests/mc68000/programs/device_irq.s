| A device that raises an interrupt while the program writes to it: the interrupt is taken inside
| the writing instruction, whose flag update follows the vector fetch.
	.text
	.org 0
	.long 0x8000
	.long start
	.org 0x74
	.long level5
	.org 0x400
start:	move.w #0x2000,%sr
	moveq #0,%d0			| Z = 1
	move.w #5,0x600000		| the device raises level 5; the move then clears Z
after:	nop
idle:	bra.s idle
	.org 0x500
level5:	nop
	rte
