| plov.s -- the tube racer's program (our own, for the generated ROM set "plov.sr").
|
| One game frame every fourth level-5 interrupt: read the stick and buttons, move the camera
| through the tube (attract: slowly, race: at the patched base speed plus the level's share),
| write the object records and the view into the 3D pipeline's data RAM and start it, then build
| display list 0 through host interface A (header, the palette in the first frames, the
| pipeline's output through the list-copy hook, text) and trigger it. Between frames it waits in
| the idle shift at 0x1A712, which ends the slice.
|
| The attract shows board 0's best score. Blocks stand in every fourth segment; passing one within 250 units costs 100 points. A race
| lasts the seconds of the patched word at 0x28E32; at its end the score goes into board 0 of
| the zero-power RAM (its 0xBAD0 sum redone) when it beats a record there.
|
| CIRCLE starts the expert run instead: the mode flag, twice the speed. Each race waits 51
| frames of the board's counter ("READY"); the game over holds the pipeline and stops the sounds.
|
| From attract's 300th frame the program walks, a step each 16 frames, what the game leaves
| alone: page 6's reads and silent addresses, the switch port's forced bit, the RAM page below
| the zero-power RAM; both host interfaces read back, a long data write, page 12's bytes; the
| ROM image written by byte, word and long. The line "TEST " and a character a step (its number
| passed, X failed) stands under the best score from then on.
|
| Hooks it reaches: the list copy (JSR to 0x2F018, continuing at 0x2F060), the two replaced
| routines 0x2FD34 and 0x2D2AC, the frame-end service 0x2FBCA, the counter's start 0x2C33E and
| step 0x2C382, the player start and end call sites 0x24F20 and 0x24C96, the mode's start and
| end 0x24BD6 and 0x24ED8, the players call sites 0x2A5F6 and 0x2A6F2, the level hand-over call
| site 0x3E46C.

	.set HOSTHI,0xC00000
	.set HOSTLO,0xC00004
	.set HOSTCTL,0xC00008
	.set HOSTDATA,0xC0000C
	.set TICKS,0xFF8100
	.set LAST,0xFF8102
	.set STATE,0xFF8104
	.set CAMZ,0xFF8108
	.set CAMX,0xFF810C
	.set SPEED,0xFF8110
	.set TIMER,0xFF8112
	.set SCORE,0xFF8114
	.set ZERO,0xFF8118
	.set OVER,0xFF811A
	.set HITS,0xFF811C
	.set COOL,0xFF811E
	.set BUTTONS,0xFF8120
	.set STEER,0xFF8122
	.set FRAMES,0xFF8124
	.set EXPERT,0xFF8126
	.set MISSED,0xFF8128
	.set DIGITS,0xFF8140
	.set COUNTED,0xFF9BB4		| the counter step's result (the pipeline's completion also sets it)
	.set GO,0xFF812A
	.set LISTHI,0xFF812C		| the list being built: 0xFFF9 (list 0) or 0xFFFC (list 1, attract)
	.set DISSOLVE,0xFF812E		| the race's first list dissolves the attract picture
	.set SIGN,0xFFE0		| the sign's image in GSP memory (high word)
	.set STRIPE,0xFFE1		| attract's row-copied stripe
	.set FRAMEDONE,0xFFDB48
	.set ADSPPORT,0x818000
	.set HOSTB,0xC04000
	.set FIRE,0xFF8150
	.set REC0,0x809400
	.set VIEW,0x80BFC8
	.set START,0x80BFFE
	.set LEVELQ,0xFFDE58
	.set PALETTE,0xB0000
	.set ZPRB0,0xFF440E
	.set ZPRB0SUM,0xFF4526
	.set SEGLEN,500
	.set ATTRACTF,0xFF8160		| attract's frames since the start or the last race
	.set RESULTS,0xFF8162		| the self-test's steps: 0 not run, 1 passed, 2 failed
	.set TESTTEXT,0xFF8170		| its line as a string
	.set SCRATCH,0xFF817C
	.set TEST_FIRST,300
	.set TEST_STEPS,3
	.set ROMTEST,0xFFF00		| ROM image past the program's: the self-test writes it

	.include "selftest.inc"

	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x74
	.long irq5

	.org 0x400
start:	move.w #0x2700,%sr
	lea 0xFF8100,%a0
	move.w #63,%d0
1:	clr.l (%a0)+
	dbra %d0,1b
	move.w #0x0800,HOSTCTL
	move.w #0x0800,HOSTB+8		| host interface B: the address advances per data write
	move.w #0xFFE0,HOSTB
	clr.w HOSTB+4
	clr.w HOSTB+0xC
	| "FIRE2" as the ROM patch left it, for the attract text.
	lea 0x4EE96,%a0
	lea FIRE,%a1
	moveq #4,%d0
2:	move.b (%a0)+,(%a1)+
	dbra %d0,2b
	clr.b (%a1)
	bsr uploads
	| Through host interface A, the GSP's own registers and its bit view: CONTROL as every list
	| sets it, and one word of colour-0 pixels at frame 0's first row, above the picture.
	move.w #0xC000,HOSTHI
	move.w #0x00B0,HOSTLO
	move.w #0x00C0,HOSTDATA
	move.w #0x0200,HOSTHI
	clr.w HOSTLO
	clr.w HOSTDATA
	tst.w 0x100000			| the bus check: page 1 answers nothing (the board logs it)
	move.w #0x2000,%sr
main:	move.w TICKS,%d0
	sub.w LAST,%d0
	cmp.w #4,%d0
	bcc.s 3f
	lea ZERO,%a0
	jmp 0x1A712
3:	cmp.w #8,%d0
	bcs.s 4f
	move.w TICKS,LAST
	bra.s 5f
4:	addq.w #4,LAST
5:	bsr frame
	bra.s main

irq5:	addq.w #1,TICKS
	rte

| ---- one frame -------------------------------------------------------------------------------
frame:	addq.w #1,FRAMES
	| inputs: buttons (active low) and the steering converter
	moveq #0,%d0
	move.b 0xA80001,%d0
	move.w %d0,BUTTONS
	move.b #0x08,0xB80001
	moveq #0,%d0
	move.b 0xB00001,%d0
	move.w %d0,STEER
	tst.w COOL
	beq.s 1f
	subq.w #1,COOL
1:	move.w STATE,%d0
	beq attract
	cmp.w #1,%d0
	beq race
	| game over: the text for a while, then attract
	subq.w #1,OVER
	bne.s 2f
	clr.w STATE
	clr.w ADSPPORT+0x1C		| the pipeline runs again
	move.b #1,0x600000		| and the game over's sounds stop
	tst.w EXPERT
	bne.s 3f
	jsr playerend
	bra.s 2f
3:	jsr modeend
2:	bra draw

attract:
	bsr self_test
	addq.l #6,CAMZ
	clr.l CAMX
	move.w BUTTONS,%d0
	clr.w EXPERT
	btst #0,%d0
	beq.s 3f
	btst #1,%d0
	bne draw
	move.w #1,EXPERT		| CIRCLE: the expert run, twice as fast
3:	move.w #1,STATE
	clr.w ATTRACTF
	move.w 0x28E32,%d0
	mulu #60,%d0
	move.w %d0,TIMER
	clr.w HITS
	clr.w COOL
	move.l CAMZ,%d0
	move.l %d0,SCORE
	move.b #20,0x600000
	move.w #1,DISSOLVE
	clr.w ADSPPORT+0x0E		| the pipeline's reset mode: the next start resets it
	move.w #0,START
	clr.w ADSPPORT+0x1E		| and back to running
	jsr 0x2C33E			| the start wait's counter from 0
	clr.w GO
	jsr 0x2FD34			| two routines the board replaces
	jsr 0x2D2AC
	tst.w EXPERT
	bne.s 6f
	jsr playerstart
	bra draw
6:	jsr modestart			| the mode flag: the stick's steps three times as large
	bra draw

race:	| the start wait: 51 frames of the board's counter before the tube moves
	jsr counterstep
	move.w COUNTED,GO
	tst.w EXPERT
	bne.s 7f
	jsr playing
	bra.s 8f
7:	jsr playingexpert
8:	| speed: the patched base word plus a third of the level (the hand-over hook), doubled in
	| the expert run, none while the start wait lasts
	clr.l -(%sp)
	jmp 0x3E46C
handback:
	addq.l #4,%sp
	move.w 0x244A0,%d0
	add.w LEVELQ,%d0
	tst.w EXPERT
	beq.s 9f
	add.w %d0,%d0
9:	tst.w GO
	bne.s 10f
	moveq #0,%d0
10:	move.w %d0,SPEED
	ext.l %d0
	add.l %d0,CAMZ
	| steering: the converter's distance from 128, a quarter a frame, held inside the tube
	move.w STEER,%d0
	sub.w #128,%d0
	asr.w #2,%d0
	ext.l %d0
	add.l CAMX,%d0
	cmp.l #380,%d0
	ble.s 4f
	move.l #380,%d0
4:	cmp.l #-380,%d0
	bge.s 5f
	move.l #-380,%d0
5:	move.l %d0,CAMX
	bsr collide
	subq.w #1,TIMER
	bne draw
	| the race is over
	move.w #2,STATE
	move.w #180,OVER
	move.b #0,0x600000		| every sound stops, then the end's
	move.b #21,0x600000
	clr.w ADSPPORT+0x0C		| the pipeline held: the tube stands through the game over
	bsr points
	bsr savescore
	bra draw

| points = (CAMZ - the start's) / 16 - 100 x hits, at least 0, into d0 (and SCORE+4)
points:	move.l CAMZ,%d0
	sub.l SCORE,%d0
	lsr.l #4,%d0
	move.w HITS,%d1
	mulu #100,%d1
	sub.l %d1,%d0
	bpl.s 1f
	moveq #0,%d0
1:	cmp.l #65000,%d0
	bls.s 2f
	move.l #65000,%d0
2:	rts

| a block in segments 2, 6, 10, ... at its x from the table, 250 units into the segment
collide:
	move.l CAMZ,%d0
	divu #SEGLEN,%d0
	move.w %d0,%d1
	and.w #3,%d1
	cmp.w #2,%d1
	bne.s 9f
	swap %d0
	cmp.w #150,%d0
	bcs.s 9f
	cmp.w #350,%d0
	bhi.s 9f
	swap %d0
	and.w #7,%d0
	add.w %d0,%d0
	lea blockx,%a0
	move.w (%a0,%d0.w),%d1
	ext.l %d1
	sub.l CAMX,%d1
	bpl.s 1f
	neg.l %d1
1:	cmp.l #250,%d1
	bcc.s 9f
	tst.w COOL
	bne.s 9f
	addq.w #1,HITS
	move.w #40,COOL
	move.b #23,0x600000
9:	rts

blockx:	.word -300,0,300,150,-150,300,-300,0

| ---- the pipeline: sixteen segments far to near, the blocks, the view -------------------------
draw:	move.l CAMZ,%d7
	divu #SEGLEN,%d7
	and.l #0xFFFF,%d7
	lea REC0,%a0
	moveq #15,%d6
1:	move.w %d7,%d1
	add.w %d6,%d1
	mulu #SEGLEN,%d1
	clr.w (%a0)+
	move.w #1,(%a0)+
	bsr identity
	clr.l (%a0)+
	clr.l (%a0)+
	move.l %d1,(%a0)+
	move.l #200000,(%a0)+
	move.l #4000,(%a0)+
	move.w #900,(%a0)+
	clr.w (%a0)+
	clr.w (%a0)+
	dbra %d6,1b
	moveq #15,%d6
2:	move.w %d7,%d1
	add.w %d6,%d1
	move.w %d1,%d2
	and.w #3,%d2
	cmp.w #2,%d2
	bne.s 3f
	move.w %d1,%d2
	and.w #7,%d2
	add.w %d2,%d2
	lea blockx,%a1
	move.w (%a1,%d2.w),%d2
	ext.l %d2
	mulu #SEGLEN,%d1
	add.l #250,%d1
	move.w #2,(%a0)+
	move.w #3,(%a0)+
	bsr identity
	move.l %d2,(%a0)+
	move.l #-300,(%a0)+
	move.l %d1,(%a0)+
	move.l #200000,(%a0)+
	move.l #3000,(%a0)+
	move.w #220,(%a0)+
	clr.w (%a0)+
	clr.w (%a0)+
3:	dbra %d6,2b
	move.w #0xFFFF,(%a0)
	lea VIEW,%a0
	move.w #512,(%a0)+
	move.w #320,(%a0)+
	clr.w (%a0)+
	addq.l #4,%a0
	move.l CAMX,(%a0)+
	clr.l (%a0)+
	move.l CAMZ,(%a0)+
	clr.w (%a0)+
	clr.w (%a0)+
	move.w #-16383,(%a0)+
	clr.w (%a0)+
	move.w #-8000,(%a0)+
	move.w #-8000,(%a0)+
	bsr identity
	move.w #0,START
	bra list

identity:
	move.w #0x4000,(%a0)+
	clr.l (%a0)+
	clr.w (%a0)+
	move.w #0x4000,(%a0)+
	clr.l (%a0)+
	clr.w (%a0)+
	move.w #0x4000,(%a0)+
	rts

| ---- display list 0 ----------------------------------------------------------------------------
list:	lea HOSTDATA,%a6
	move.w #0xFFF9,LISTHI		| attract builds list 1, a race and its game over list 0
	tst.w STATE
	bne.s 4f
	move.w #0xFFFC,LISTHI
4:	move.w LISTHI,HOSTHI
	move.w #0xFC10,HOSTLO
	moveq #67,%d0
1:	clr.w (%a6)
	dbra %d0,1b
	| the palette in the first frames
	cmp.w #8,FRAMES
	bhi.s 3f
	move.w #0x9000,(%a6)
	move.w #256,(%a6)
	lea PALETTE,%a0
	move.w #383,%d0
2:	move.w (%a0)+,(%a6)
	dbra %d0,2b
3:	jsr 0x2F018
	move.w STATE,%d0
	beq title
	cmp.w #1,%d0
	beq hud
	| game over
	moveq #3,%d0
	moveq #1,%d3
	move.w #184,%d1
	move.w #130,%d2
	lea t_over,%a0
	bsr text
	bsr points
	bsr number
	moveq #1,%d0
	moveq #1,%d3
	move.w #216,%d1
	move.w #170,%d2
	bsr text
	bra done
title:	moveq #1,%d0
	moveq #1,%d3
	move.w #192,%d1
	move.w #120,%d2
	lea t_title,%a0
	bsr text
	moveq #2,%d0
	moveq #0,%d3
	move.w #168,%d1
	move.w #190,%d2
	lea t_start,%a0
	bsr text
	moveq #2,%d0
	moveq #0,%d3
	move.w #0xFFFF,%d1
	lea FIRE,%a0
	bsr text
	| the best score of board 0
	moveq #1,%d0
	moveq #0,%d3
	move.w #200,%d1
	move.w #240,%d2
	lea t_best,%a0
	bsr text
	move.l ZPRB0,%d0
	bsr number
	moveq #1,%d0
	moveq #0,%d3
	move.w #0xFFFF,%d1
	bsr text
	cmpi.w #TEST_FIRST,ATTRACTF	| the self-test's line once it walks
	bcs.s 9f
	bsr test_line
	moveq #2,%d0
	moveq #0,%d3
	move.w #392,%d1
	move.w #264,%d2
	lea TESTTEXT,%a0
	bsr text
9:	lea extras,%a0			| attract's own commands, then one of its ends
	move.w #EXTRA_WORDS-1,%d0
7:	move.w (%a0)+,(%a6)
	dbra %d0,7b
	move.w FRAMES,%d0		| a different end each frame
	and.w #3,%d0
	mulu #END_WORDS*2,%d0
	lea ends,%a0
	adda.w %d0,%a0
	move.w #END_WORDS-1,%d0
8:	move.w (%a0)+,(%a6)
	dbra %d0,8b
	bra trigger
hud:	tst.w GO
	bne.s 1f
	moveq #1,%d0
	moveq #1,%d3
	move.w #208,%d1
	move.w #110,%d2
	lea t_ready,%a0
	bsr text
1:	moveq #1,%d0
	moveq #0,%d3
	move.w #16,%d1
	move.w #48,%d2
	lea t_score,%a0
	bsr text
	bsr points
	bsr number
	moveq #1,%d0
	moveq #0,%d3
	move.w #0xFFFF,%d1
	bsr text
	moveq #2,%d0
	moveq #0,%d3
	move.w #400,%d1
	move.w #48,%d2
	lea t_time,%a0
	bsr text
	moveq #0,%d0
	move.w TIMER,%d0
	divu #60,%d0
	bsr number
	moveq #2,%d0
	moveq #0,%d3
	move.w #0xFFFF,%d1
	bsr text
done:	tst.w DISSOLVE			| a race's first list: the last attract picture dissolves
	beq.s 5f
	clr.w DISSOLVE
	move.w #0xA000,(%a6)
	move.w #0x9E37,(%a6)
	move.w #0xD000,(%a6)		| and the stripe's row copy ends
	moveq #3,%d0
6:	clr.w (%a6)
	dbra %d0,6b
5:	clr.w (%a6)
trigger:
	move.w LISTHI,HOSTHI
	move.w #0xFC00,HOSTLO
	move.w #0xFFFF,(%a6)
	clr.w FRAMEDONE			| the frame-end service once more
	jsr 0x2FBCA
	rts

| text command: colour d0, font d3, x d1 (0xFFFF: where the last ended), y d2, the string at a0
text:	move.w %d0,%d4
	or.w #0x4000,%d4
	move.w %d4,(%a6)
	move.w %d3,(%a6)
	move.w %d1,(%a6)
	move.w %d2,(%a6)
1:	moveq #0,%d4
	move.b (%a0)+,%d4
	beq.s 2f
	moveq #0,%d5
	move.b (%a0)+,%d5
	lsl.w #8,%d5
	or.w %d5,%d4
	move.w %d4,(%a6)
	tst.w %d5
	bne.s 1b
	rts
2:	clr.w (%a6)
	rts

| d0's low word as five digits at DIGITS, a0 pointing there
number:	lea DIGITS+5,%a0
	clr.b (%a0)
	and.l #0xFFFF,%d0
	moveq #4,%d6
1:	divu #10,%d0
	swap %d0
	add.b #48,%d0
	move.b %d0,-(%a0)
	clr.w %d0
	swap %d0
	dbra %d6,1b
	rts

| the score d0 into board 0 (ten records of 24 bytes) when it beats one, then its sum
savescore:
	lea ZPRB0,%a0
	moveq #9,%d1
1:	cmp.l (%a0),%d0
	bhi.s 2f
	lea 24(%a0),%a0
	dbra %d1,1b
	rts
2:	lea ZPRB0+9*24,%a1
3:	cmpa.l %a0,%a1
	beq.s 5f
	lea -24(%a1),%a2
	moveq #5,%d2
4:	move.l (%a2)+,(%a1)+
	dbra %d2,4b
	lea -48(%a1),%a1
	bra.s 3b
5:	move.l %d0,(%a0)+
	move.l #0x594F5500,(%a0)+
	moveq #3,%d2
6:	clr.l (%a0)+
	dbra %d2,6b
	lea ZPRB0,%a0
	moveq #0,%d1
	move.w #139,%d2
7:	add.w (%a0)+,%d1
	dbra %d2,7b
	move.w #0xBAD0,%d3
	sub.w %d1,%d3
	move.w %d3,ZPRB0SUM
	rts

| Attract's list 1 after its text: the sign in image slot 1 (14.0) scaled three times
| (command 1) and as an object (8); a window (5) round an arrowhead (6) between a slanting line
| and a flat one (2: the LINE and a span) over a rectangle (3), then the whole window again (11); colour table 3's first entries as they
| are (12); row-copy entry 0 (13): the stripe at the picture's foot; then one of `ends`.
extras:
	.word 0xE000, 1, 1, SIGN, 0x0000
	.word 0x1001, 430, 70, 477, 70, 0, 117, 0xFFFF, 0xFFFF
	.word 0x8000, 30, 70, 0x0020, SIGN, 0x0000
	.word 0x5000, 0, 140, 511, 176
	.word 0x6002, 236, 144, 276, 144, 256, 170, 0xFFFF
	.word 0xB000
	.word 0x2001, 120, 148, 392, 140
	.word 0x2001, 140, 176, 372, 176
	.word 0x3001, 246, 180, 20, 4
	.word 0xC003, 0, 4, 0x0000, 0x0101, 0x0202, 0x0303
	.word 0xD000, 0x0000, STRIPE, 40+232, 4
	.equ EXTRA_WORDS, (. - extras) / 2

| The four ways list 1 ends, one a frame in turn: 14.1, 14.2, 14.3, and colour table 2's ten
| entries from 250, which run past its last and end the list unwritten. Each is followed by a
| write of table 2's entry 0 that only a list that went on would make.
ends:
	.word 0xE001, 0xC002, 0, 1, 0x5A5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
	.word 0xE002, 0xC002, 0, 1, 0x5A5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
	.word 0xE003, 0xC002, 0, 1, 0x5A5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
	.word 0xC002, 250, 10, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A
	.word 0x5A5A, 0x5A5A, 0xC002, 0, 1, 0x5A5A
	.equ END_WORDS, 17

| GSP memory at the start: the sign (16 x 16 pixels in the list's four colours, a pixel a
| byte after the six header words) and the stripe (4 rows of 512 pixels in blocks of 32).
uploads:
	move.w #SIGN,HOSTHI
	clr.w HOSTLO
	lea HOSTDATA,%a6
	move.w #16,(%a6)
	move.w #16,(%a6)
	moveq #3,%d0
1:	clr.w (%a6)
	dbra %d0,1b
	moveq #0,%d1			| row
2:	moveq #7,%d2			| pairs
3:	move.w %d1,%d0
	lsr.w #2,%d0
	add.w %d2,%d0
	andi.w #1,%d0
	addq.w #1,%d0
	move.w %d0,%d3
	lsl.w #8,%d3
	or.w %d3,%d0
	move.w %d0,(%a6)
	dbra %d2,3b
	addq.w #1,%d1
	cmpi.w #16,%d1
	blt.s 2b
	move.w #STRIPE,HOSTHI
	clr.w HOSTLO
	move.w #4*512/2-1,%d1
	moveq #0,%d2
4:	move.w #0x0101,%d0
	btst #4,%d2
	beq.s 5f
	move.w #0x0202,%d0
5:	move.w %d0,(%a6)
	addq.w #1,%d2
	dbra %d1,4b
	rts

| ---- the self-test ---------------------------------------------------------------------------
	SELF_TEST_WALK %d0-%d4/%a0-%a1, 4
test_steps:
	.word test_io-test_steps, test_host-test_steps, test_rom-test_steps
	SELF_TEST_RESULTS

| "TEST " and a character a step: its number when it passed, X when it failed, - before it ran.
test_line:
	lea TESTTEXT,%a0
	move.l #0x54455354,(%a0)+	| "TEST"
	move.b #0x20,(%a0)+
	lea RESULTS,%a1
	moveq #0,%d1
1:	moveq #0x2D,%d0
	move.w (%a1)+,%d2
	beq.s 2f
	moveq #0x58,%d0
	subq.w #1,%d2
	bne.s 2f
	moveq #0x30,%d0
	add.w %d1,%d0
2:	move.b %d0,(%a0)+
	addq.w #1,%d1
	cmpi.w #TEST_STEPS,%d1
	blt.s 1b
	clr.b (%a0)
	rts

| Page 6: the switch byte with bits 3 and 4 set, the mirror word's high byte by byte and word,
| the word at 0x604000 reading 0, a byte below 0x604000 reading 0 and two word writes there
| that change nothing; the switch port's high byte with bit 7 set; below the zero-power RAM a
| byte reads 0 and a byte write goes nowhere. None of it is a refusal.
test_io:
	move.b 0x60C001,%d0
	andi.b #0x18,%d0
	cmpi.b #0x18,%d0
	bne failed
	move.w 0x60C000,%d0
	lsr.w #8,%d0
	cmp.b 0x60C000,%d0
	bne failed
	tst.w 0x604000
	bne failed
	tst.b 0x600002
	bne failed
	clr.w 0x600000
	move.w #1,0x600002
	move.b 0xA80000,%d0
	bpl failed
	move.b #0x5A,0xFF3000
	tst.b 0xFF3000
	bne failed
	bra passed

| Host interface A: a long data write puts two words at its address and the next, the address
| moving on two words; the address and the control read back; a data read gives 0 and, control
| bit 12 clear, leaves the address; a long read of the address gives its high word and 0.
| Host interface B's address reads back. Page 12's bytes read 0 and take nothing.
test_host:
	move.w #0xFFE2,HOSTHI
	clr.w HOSTLO
	move.l #0x12345678,HOSTDATA
	cmpi.w #0xFFE2,HOSTHI
	bne failed
	cmpi.w #0x0020,HOSTLO
	bne failed
	cmpi.w #0x0800,HOSTCTL
	bne failed
	tst.w HOSTDATA
	bne failed
	cmpi.w #0x0020,HOSTLO
	bne failed
	move.l HOSTHI,%d0
	cmpi.l #0xFFE20000,%d0
	bne failed
	move.w #0xFFE3,HOSTB
	move.w #0x0040,HOSTB+4
	cmpi.w #0xFFE3,HOSTB
	bne failed
	cmpi.w #0x0040,HOSTB+4
	bne failed
	tst.b HOSTLO+1
	bne failed
	move.b #0x55,HOSTLO+1
	cmpi.w #0x0020,HOSTLO
	bne failed
	bra passed

| The ROM image past the program takes a word, a long and a byte, and reads them back by
| word, long and byte.
test_rom:
	move.w #0x1234,ROMTEST
	move.l #0x89ABCDEF,ROMTEST+2
	move.b #0x77,ROMTEST+6
	cmpi.b #0x12,ROMTEST
	bne failed
	cmpi.b #0x34,ROMTEST+1
	bne failed
	cmpi.l #0x123489AB,ROMTEST
	bne failed
	cmpi.w #0xCDEF,ROMTEST+4
	bne failed
	cmpi.b #0x77,ROMTEST+6
	bne failed
	bra passed

t_title: .asciz "TUBE RUN"
t_start: .asciz "PRESS START OR "
t_score: .asciz "SCORE "
t_time:	.asciz "TIME "
t_over:	.asciz "GAME OVER"
t_best:	.asciz "BEST "
t_ready: .asciz "READY"
	.even

| ---- the call sites and targets the hooks name, and the words the machine load patches: the
| base speed (x 3), the race's seconds (28 -> 60), the text "FIRE2" ---------------------------
	.org 0x1A712
	asr.w (%a0)
	jmp main

	.org 0x244A0
	.word 8
	.org 0x24BD6			| the expert run begins: the mode flag
modestart:
	jsr ret
	rts
	.org 0x24C96
playerend:
	jsr ret
	rts
	.org 0x24ED8			| the expert run is over
modeend:
	jsr ret
	rts
	.org 0x24F20
playerstart:
	jsr ret
	rts
	.org 0x28E32
	.word 28
	.org 0x2A5F6			| a race frame: a player in the game
playing:
	jsr ret
	rts
	.org 0x2A6F2			| an expert run's frame
playingexpert:
	jsr ret
	rts
	.org 0x2C33E			| the counter starts (the board replaces the call with it)
	rts
	.org 0x2C382			| the counter steps
counterstep:
	jsr ret
	rts
	.org 0x2D2AC			| replaced: continues at 0x2D34C
	addq.w #1,MISSED
	rts
	.org 0x2D34C
	rts
	.org 0x2F018
	rts
	.org 0x2F060
	rts
	.org 0x2FBCA			| the frame-end service
	rts
	.org 0x2FD34			| replaced: continues at 0x2FD6E
	addq.w #1,MISSED
	rts
	.org 0x2FD6E
	rts
	.org 0x3E46C
	jsr ret
	jmp handback
ret:	rts
	.org 0x4EE96
	.ascii "-----"
	.org 0x4EEA0
