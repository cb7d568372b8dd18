| Interrupts raised by device writes, pending levels released by ANDI to SR and RTE, the user and
| supervisor stacks, TRAP, the value patch at 0x1740 and the idle loop at 0x453A.
	.text
	.org 0
	.long 0xFFFF00			| initial SSP
	.long start			| initial pc
	.org 0x64
	.long level1
	.org 0x70
	.long level4
	.long level5
	.org 0xBC
	.long trap15

	.org 0x400
start:	lea 0xFFC100,%a0		| the handlers log here, one byte each
	lea 0xFFFE00,%a1
	move.l %a1,%usp
	move.w #4,0x40000		| level 4 raised under mask 7: pending
	move.w #5,0x40000		| level 5 pending too
	andi.w #0xF8FF,%sr		| mask 0: level 5 at once, level 4 when its RTE lowers the mask
after:	move.w #0x0000,%sr		| user mode: A7 is now the user stack
	move.l #0x11111111,-(%sp)
	trap #15
	move.w #1,0x40000		| level 1 taken inside the write
after1:	lea 0xFFC000,%a3
	move.b #0x42,(%a3)
	jmp patch

level5:	move.b #5,(%a0)+
	cmp.l #after,2(%sp)		| stacked pc: past the ANDI that let it in
	seq 0xFFC180
	rte
level4:	move.b #4,(%a0)+
	rte
level1:	move.b #1,(%a0)+
	cmp.l #after1,2(%sp)		| stacked pc: past the writing instruction
	seq 0xFFC181
	move.l %sp,0xFFC184		| the supervisor stack, entered from user mode
	rte
trap15:	move.b #15,(%a0)+
	move.l %usp,%a2
	move.l %a2,0xFFC188		| the user stack as the trap left it
	rte

	.org 0x173E
patch:	move.b (%a3),%d0		| ends at 0x1740: moves 0xE0
	move.b (%a3),%d1		| moves 0x42
	moveq #0,%d7
	jmp idle

	.org 0x4538
idle:	tst.w %d7
	beq.s idle			| 0x67FC at 0x453A
	bra.s idle
