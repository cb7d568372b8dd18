| tarn.s -- the program ROM of the generated ROM set: a small driving game of its own for the
| polygon driving board. It draws a car and an oncoming block into the graphics processor's draw
| buffer (through the VRAM expansion, or the frame-memory view for the buffer the expansion does
| not reach), posts each frame with a display list of its own (a title, lines, a time bar and the
| panel's message boxes), reads the start switch, steering and pedals, sends sound commands and
| keeps the best race score with its check word in NVRAM.
| Every frame it also hands the 3D pipeline three object records and the view and starts it,
| and gives the simulation DSP an input block and one step; at the start it uploads the road
| table that the ROM set's maker put at 0x0E0000.
|
| Work RAM: 0x900100 level-5 count, 0x900102 frames, 0x900104 mode (0 attract, 1 race),
| 0x900106 car x, 0x900108 block y, 0x90010A block x, 0x90010C draw buffer (0-2),
| 0x90010E start bit last frame, 0x900110 race frames left, 0x900114 score (long),
| 0x900118 the simulation's steering word read back after its step, 0x90173E slow-clock word
| (1 in a race).
	.text
	.org 0
	.long 0xFFFFF0			| supervisor stack
	.long start
	.rept 23
	.long idle_irq			| bus error .. level 0
	.endr
	.long idle_irq			| level 1 (0x64)
	.long idle_irq
	.long idle_irq
	.long idle_irq
	.long frame_irq			| level 5 (0x74)
	.long idle_irq
	.long idle_irq
	.rept 32
	.long idle_irq			| traps and the rest
	.endr

	.equ COUNT, 0x900100
	.equ FRAMES, 0x900102
	.equ MODE, 0x900104
	.equ CARX, 0x900106
	.equ BLOCKY, 0x900108
	.equ BLOCKX, 0x90010A
	.equ DRAWBUF, 0x90010C
	.equ LASTSTART, 0x90010E
	.equ LEFT, 0x900110
	.equ SCORE, 0x900114
	.equ SLOW, 0x90173E
	.equ HOST, 0xC00000		| host port: +0 address high, +4 low, +8 control, +0xC data
	.equ SOUND, 0x840000
	.equ NVBEST, 0xFF4448		| board 0, entry 0: score, then the name
	.equ NVCHECK, 0xFF471A
	.equ RACE_FRAMES, 300

	.org 0x400
start:	move.w #0x2700,%sr
	lea HOST,%a5
	move.w #0x0800,8(%a5)		| run the graphics processor; the address advances per write
	clr.w COUNT
	clr.w FRAMES
	clr.w MODE
	clr.w SLOW
	move.w #224,CARX
	clr.w BLOCKY
	move.w #64,BLOCKX
	move.w #1,DRAWBUF		| the first draw buffer after creation
	move.w #1,LASTSTART
	bsr palette
	lea DSP,%a1			| the road table (its word count, then the words) into DSP RAM
	move.w #0x61,0x16(%a1)
	move.w #0x4000,(%a1)
	lea ROAD,%a0
	move.w (%a0)+,%d0
	subq.w #1,%d0
1:	move.w (%a0)+,4(%a1)
	dbra %d0,1b
	move.w #0x2000,%sr

main:	cmpi.w #4,COUNT			| four level-5 interrupts a frame
	blt.s main
	clr.w COUNT
	bsr frame
	bra.s main

| ---- one frame ---------------------------------------------------------------------------
frame:	addq.w #1,FRAMES
	move.b #0x08,0xB80001		| converter W: channel 2, the gas pedal
	moveq #0,%d7
	move.b 0xB00001,%d7
	bsr coprocessors
	tst.w MODE
	bne race

	| Attract: the menu wheel places the car; START begins a race.
	jmp wheel_site
wheel_back:
	move.w %d4,%d0			| wheel 0..28
	lsl.w #4,%d0
	move.w %d0,CARX
	moveq #2,%d6			| block speed
	bsr move_block
	move.w 0xA80000,%d0		| start switch, bit 1, active low
	andi.w #2,%d0
	move.w LASTSTART,%d1
	move.w %d0,LASTSTART
	tst.w %d0
	bne draw
	tst.w %d1
	beq draw
	jmp race_start_site
race_started:
	move.w #1,MODE
	move.w #1,SLOW
	move.w #RACE_FRAMES,LEFT
	clr.l SCORE
	move.w #0x9030,SOUND		| start sound
	move.w #0x9066,SOUND		| engine loop
	bra draw

	| Race: the steering places the car, the gas drives the block and the score.
race:	move.b #0x0D,0xB80001		| converter W: channel 2 + 5, the steering
	moveq #0,%d0
	move.b 0xB00001,%d0
	mulu.w #448,%d0
	divu.w #255,%d0
	andi.w #0x1F0,%d0
	move.w %d0,CARX
	move.w %d7,%d6
	lsr.w #5,%d6
	addq.w #1,%d6
	bsr move_block
	moveq #0,%d0
	move.w %d6,%d0
	lsl.w #2,%d0
	add.l %d0,SCORE
	subq.w #1,LEFT
	bne draw
	jmp race_end_site
race_ended:
	clr.w MODE
	clr.w SLOW
	move.w #0x8066,SOUND		| engine off
	move.w #0x9064,SOUND		| finish sound
	move.l SCORE,%d0
	cmp.l NVBEST,%d0
	bls draw
	move.l %d0,NVBEST
	move.l #0x52414345,NVBEST+4	| "RACER"
	move.l #0x52000000,NVBEST+8
	clr.l NVBEST+12
	clr.l NVBEST+16
	clr.l NVBEST+20
	lea 0xFF4440,%a0		| check word over 1088..1817
	move.w #364,%d1
	move.w #12345,%d0
1:	sub.w (%a0)+,%d0
	dbra %d1,1b
	move.w %d0,(%a0)

draw:	move.w CARX,%d2			| the car: 64 x 32, colour 0xF0, rows 200-231
	move.w #200,%d3
	moveq #4,%d4
	moveq #32,%d5
	move.w #0xF0,%d6
	bsr rect
	move.w BLOCKX,%d2		| the block: 48 x 24, colour 0xF1
	move.w BLOCKY,%d3
	moveq #3,%d4
	moveq #24,%d5
	move.w #0xF1,%d6
	bsr rect
	move.w #0xFFF9,(%a5)		| the frame's display list, run at the frame post
	move.w #0xFC00,4(%a5)
	lea frame_list,%a0
	move.w #LIST_HEAD_WORDS-1,%d0
13:	move.w (%a0)+,12(%a5)
	dbra %d0,13b
	move.w LEFT,%d0			| the time bar: 8 + the race's frames left, 4 rows
	addq.w #8,%d0
	move.w %d0,12(%a5)
	move.w #4,12(%a5)
	move.w #0xB000,12(%a5)		| the panel: its message boxes at the next refresh
	move.w #0xFFFF,12(%a5)
	jmp flip_site
flipped:
	move.w DRAWBUF,%d0		| the processor draws into 1, 0, 2, 1, ...
	subq.w #1,%d0
	bpl.s 2f
	moveq #2,%d0
2:	move.w %d0,DRAWBUF
	rts

| The block moves down by d6 rows, and starts again at the top at a new column.
move_block:
	move.w BLOCKY,%d0
	add.w %d6,%d0
	cmpi.w #232,%d0
	blt.s 3f
	moveq #0,%d0
	move.w BLOCKX,%d1
	addi.w #176,%d1
	andi.w #0x1F0,%d1
	cmpi.w #448,%d1
	blt.s 4f
	subi.w #448,%d1
4:	move.w %d1,BLOCKX
3:	move.w %d0,BLOCKY
	rts

| A rectangle into the draw buffer: d2 x (a multiple of 16), d3 first row, d4 width in 16s,
| d5 rows, d6 colour. Buffers 0 and 1 take 16 pixels a word through the VRAM expansion in the
| colour latch's colour; buffer 2 lies past its reach and takes 2 pixels a word of frame memory.
rect:	move.w #0xF400,(%a5)		| colour latch
	clr.w 4(%a5)
	move.w %d6,12(%a5)
	moveq #0,%d0
	move.w %d3,%d0
	lsl.l #8,%d0
	add.l %d0,%d0			| y x 512
	moveq #0,%d1
	move.w %d2,%d1
	add.l %d1,%d0			| + x
	move.w DRAWBUF,%d1
	cmpi.w #2,%d1
	beq.s 5f
	swap %d1
	clr.w %d1
	add.l %d1,%d1			| buffer x 0x20000
	add.l %d1,%d0
	addi.l #0x02000000,%d0
	movea.l %d0,%a2
	move.l #512,%d1			| row step
	subq.w #1,%d4			| words a row, less one
	move.w #0xFFFF,%d6
	bra.s 6f
5:	addi.l #0x40000,%d0
	lsl.l #3,%d0
	addi.l #0xFF800000,%d0
	movea.l %d0,%a2
	move.l #4096,%d1
	lsl.w #3,%d4
	subq.w #1,%d4
	move.w %d6,%d0
	lsl.w #8,%d0
	or.w %d0,%d6
6:	subq.w #1,%d5
7:	move.l %a2,%d0
	swap %d0
	move.w %d0,(%a5)
	swap %d0
	move.w %d0,4(%a5)
	move.w %d4,%d0
8:	move.w %d6,12(%a5)
	dbra %d0,8b
	adda.l %d1,%a2
	dbra %d5,7b
	rts

| Bank 0's entries of the picture: the road, the car, the block, the list's lines. Latches L2 and L3 cleared
| first (the lower screen leaves bank 1 selected).
palette:
	move.w #0xF480,(%a5)
	move.w #0x0020,4(%a5)
	clr.w 12(%a5)			| L2 = 0
	move.w #0x0030,4(%a5)
	clr.w 12(%a5)			| L3 = 0
	lea pal_entries,%a0
	moveq #4,%d1
9:	move.w (%a0)+,%d0		| entry
	lsl.w #4,%d0
	move.w #0xF500,(%a5)
	move.w %d0,4(%a5)
	move.w (%a0)+,12(%a5)		| red and green
	move.w #0xF580,(%a5)
	move.w %d0,4(%a5)
	move.w (%a0)+,12(%a5)		| blue
	dbra %d1,9b
	rts
pal_entries:
	.word 0x1C, 0x3038, 0x0048	| road: dark blue-grey
	.word 0xF0, 0xE020, 0x0020	| car: red
	.word 0xF1, 0xF0D0, 0x0010	| block: yellow
	.word 0xF2, 0xE0F0, 0x00F0	| the list's frame and time bar: pale grey
	.word 0x00, 0x0000, 0x0000	| black

| The list's fixed head: the title in font 0, a frame under it, and the time bar's command up
| to its width (list rows are the screen's + 128).
frame_list:
	.word 0x40F1, 0, 24, 128+10	| text, colour 0xF1, font 0, at (24, 10)
	.word 0x4154, 0x4E52, 0x4556, 0x4F4C	| "TARNVELO", the first byte of each word low
	.word 0				| its NUL, then the pad to a word
	.word 0x30F2, 16, 128+4, 80, 2	| rectangle, colour 0xF2: above the title
	.word 0x30F2, 16, 128+22, 80, 2	| and below it
	.word 0x30F2, 16, 128+28	| the time bar (width and height follow)
	.equ LIST_HEAD_WORDS, (. - frame_list) / 2

| ---- the coprocessors, every frame ----------------------------------------------------------
	.equ ADSPREC, 0x809400		| data word 2560: object record 1, 25 words (50 bytes) each
	.equ ADSPVIEW, 0x80BFEA		| data word 8181: the view matrix
	.equ ADSPSTART, 0x80BFFE	| data word 8191: 0 starts the pipeline
	.equ DSP, 0x850000		| DSP port: +0 address, +4 data (advancing by 2), +0x16 bank
	.equ SIMSTEER, 0x900118
	.equ ROAD, 0x0E0000		| the road table: word count, then the DSP RAM words

| Three records following the car (x) and the block (z), each in the sort with a colour group of
| its own and the identity as its matrix, then the list's end; the view's matrix the identity.
coprocessors:
	lea ADSPREC,%a0
	moveq #0,%d1			| record 0..2
10:	move.w %d1,(%a0)		| model
	moveq #8,%d0
	lea 2(%a0),%a1
11:	clr.w (%a1)+
	dbra %d0,11b
	move.w #0x4000,2(%a0)
	move.w #0x4000,10(%a0)
	move.w #0x4000,18(%a0)
	clr.w 20(%a0)			| world x = the car's x
	move.w CARX,22(%a0)
	clr.l 24(%a0)
	clr.w 28(%a0)			| world z = the block's y
	move.w BLOCKY,30(%a0)
	clr.w 32(%a0)			| depth bias
	move.w %d1,%d0
	addq.w #1,%d0
	lsl.w #8,%d0
	ori.w #0x1000,%d0
	move.w %d0,34(%a0)		| flags: in the sort, colour group 1 + record
	clr.w 36(%a0)			| view position
	move.w CARX,38(%a0)
	clr.l 40(%a0)
	move.w #1,44(%a0)
	move.w BLOCKY,46(%a0)
	clr.w 48(%a0)
	lea 50(%a0),%a0
	addq.w #1,%d1
	cmpi.w #3,%d1
	blt.s 10b
	move.w #-1,(%a0)		| the end of the list
	lea ADSPVIEW,%a0
	moveq #8,%d0
12:	clr.w (%a0)+
	dbra %d0,12b
	move.w #0x4000,ADSPVIEW
	move.w #0x4000,ADSPVIEW+8
	move.w #0x4000,ADSPVIEW+16
	move.l #0xFFF00000,0x90016A	| where the polygon data goes in processor RAM
	move.l #0xFFF80000,0x90016E	| and the word that ends it
	clr.w ADSPSTART

	| The simulation: the pedals and gear of its input block, the steering in work RAM, a step,
	| and the steering the step passed on read back.
	lea DSP,%a1
	move.w #0x61,0x16(%a1)
	move.w #0x3E1C,(%a1)
	clr.w 4(%a1)			| clutch
	clr.w 4(%a1)			| brake
	move.w %d7,%d0
	lsl.w #4,%d0
	move.w %d0,4(%a1)		| throttle
	move.w #1,4(%a1)		| gear
	move.w CARX,0x900D46
	move.w #0x61,0x16(%a1)
	move.w #0x3E08,(%a1)
	move.w #1,4(%a1)		| one step
	move.w #0x61,0x16(%a1)
	move.w #0x3E02,(%a1)
	move.w 4(%a1),SIMSTEER
	rts

frame_irq:
	addq.w #1,COUNT
idle_irq:
	rte

| ---- call sites the board watches ------------------------------------------------------
	.org 0x026F24			| the frame post
flip_site:
	jsr 0x027C08
	jmp flipped
	.org 0x027C08
	rts
	.org 0x030722			| a race begins
race_start_site:
	jsr leaf
	jmp race_started
	.org 0x033090			| the menu wheel into D4
wheel_site:
	jsr leaf
	jmp wheel_back
	.org 0x033266			| the race is over
race_end_site:
	jsr leaf
	jmp race_ended
leaf:	rts
