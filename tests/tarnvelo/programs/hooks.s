| Subroutine calls the board watches: a replaced target, a call site that notifies, the race
| flags and the menu-wheel handlers. The frame pointer comes from the word at 0x900400.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	movea.l 0x900400,%a6
	jsr 0x21582			| replaced: continues at 0x21628
	move.l %d1,0x900200
	jsr 0x12000			| not in the table
	move.l %d1,0x900204
	jmp 0x30722
ret7:	move.l %d1,0x900208
wait:	tst.w 0x900302			| the test looks at the race flags here
	beq.s wait
	jmp 0x33090
ret9:	jmp 0x321E8
ret10:	jmp 0x31B78
ret11:	jmp 0x33266
ret8:	move.w #1,0x900304
idle:	bra.s idle

	.org 0x12000
	moveq #7,%d1
	rts
	.org 0x21582
	moveq #1,%d1
	rts
	.org 0x21628
	moveq #2,%d1
	rts
	.org 0x30722			| race start: the call still enters its target
	jsr entered
	jmp ret7
entered: moveq #9,%d1
	rts
	.org 0x31B78			| wheel value into the frame
	jsr leaf
	jmp ret11
	.org 0x321E8			| wheel value into D2 and D6
	jsr leaf
	jmp ret10
	.org 0x33090			| wheel word and D4
	jsr leaf
	jmp ret9
	.org 0x33266			| race end
	jsr leaf
	jmp ret8
leaf:	rts
