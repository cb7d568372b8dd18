| The subroutine calls the board watches: replaced targets, call sites that notify, the level
| hand-over's long above the return address, the counters, the frame-end service and the list
| copy into the display list. Results go to main RAM from 0xFF8100; 1 at 0xFF81FE when done.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	jsr 0x2D2AC			| replaced: continues at 0x2D34C
	move.l %d1,0xFF8100
	jmp 0x24F20			| a call site: player start, then the call as written
back6:	move.l %d1,0xFF8104
	move.l #0,-(%sp)		| the long the hand-over writes
	jmp 0x3E46C
back12:	addq.l #4,%sp
	move.w %d0,0xFF8108
	move.w %d3,0xFF810A
	move.l %d2,0xFF810C
	move.w #0,0xFF9BC8		| counter start, then 51 steps
	jsr 0x2C33E
	moveq #49,%d5
steps:	jsr step
	dbra %d5,steps
	move.w 0xFF9BB4,0xFF8110	| after 50 steps
	jsr step
	move.w 0xFF9BB4,0xFF8112	| after 51
	move.w #100,0xFF8014		| frame end: 0xFF9BAA = 100 - 30
	move.w #30,0xFFDB36
	move.w #0,0xFFDB48
	jsr 0x2FBCA
	move.w #2,0x810000		| the window's first word: n = 2, then the two words
	move.w #0x1111,0x810002
	move.w #0x2222,0x810004
	move.w #0xFFFA,0xC00000		| host A address: the first command of list 0
	move.w #0x0050,0xC00004
	jsr 0x2F018			| list copy, continues at 0x2F060
	move.l %d1,0xFF8114
	move.w #1,0xFF81FE
idle:	bra.s idle

step:	jmp 0x2C382

	.org 0x24F20
	jsr sub3
	jmp back6
sub3:	moveq #3,%d1
	rts
	.org 0x2C33E			| counter start: the call goes on into its target
	rts
	.org 0x2C382			| counter step's call site
	jsr leaf
	rts
leaf:	rts
	.org 0x2D2AC
	moveq #1,%d1
	rts
	.org 0x2D34C
	moveq #2,%d1
	rts
	.org 0x2F018
	moveq #5,%d1
	rts
	.org 0x2F060
	moveq #6,%d1
	rts
	.org 0x2FBCA
	rts
	.org 0x3E46C			| level hand-over's call site
	jsr found
	jmp back12
found:	move.l 4(%sp),%d2		| the long just above the return address
	rts
