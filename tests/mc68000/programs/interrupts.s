| Interrupt entry: a level raised under the mask waits and is taken inside the instruction that
| lowers the mask; levels are taken highest first, one per check.
	.text
	.org 0
	.long 0x8000			| initial A7
	.long start			| initial pc
	.org 0x6c
	.long level3
	.org 0x74
	.long level5
	.org 0x78
	.long level6

	.org 0x400
start:	lea 0x9000,%a0			| where the handlers log their level
	move.w #0x2500,%sr		| mask 5
	nop				| level 5 is raised here
	move.w #0x2400,%sr		| mask 4: level 5 is taken inside this instruction
after5:	nop
	move.w #0x2700,%sr		| mask 7: levels 3 and 6 are raised here
	nop
	move.w #0x2000,%sr		| mask 0: level 6 only
after6:	nop
idle:	bra.s idle

	.org 0x500
level5:	move.b #5,(%a0)+
	rte
level6:	move.b #6,(%a0)+
	rte
level3:	move.b #3,(%a0)+
	rte
