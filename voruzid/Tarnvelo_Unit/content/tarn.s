| tarn.s -- the program ROM of the generated ROM set: a small driving game of its own for the
| polygon driving board. It draws the car's bonnet (and in attract an oncoming block) into the
| graphics processor's draw buffer (through the VRAM expansion, or the frame-memory view for the
| buffer the expansion does not reach), posts each frame with a display list of its own (a
| title, lines, a time bar and the panel's message boxes), reads the start switch, steering,
| pedals and shifter, sends sound commands and keeps the best lap time with its check word in
| NVRAM.
| Every frame it also hands the 3D pipeline its scene (a road, cubes, a wedge and a sign; one
| cube spins; in a race also the simulation's road loop and walls, trees along it and four
| other cars the program drives round it, on grass; a car the player runs into is reported to
| the simulation as a touch) and the view, starts it, and
| draws its polygons with display-list command 7 under the car; and it gives the simulation DSP
| an input block and one step. In attract the camera stands at the start; in a race the pad
| drives the car through the simulation (gas, brake, steering, the starter until the engine
| turns; with the shifter left in neutral at START an automatic gearbox, the shifter's reverse
| and drive; with a gear chosen before START the manual gearbox, the shifter's gears and the
| clutch pedal), the camera sits in the car at the
| position and orientation the step reports, the panel's boxes show speed, rpm, gear, the time,
| the best and the last lap, two dials the speed and the rpm and four small ones the steering,
| the seconds left, the engine's heat and the gas, the bezel's lamps the gear and six warnings,
| a picture the gearbox, and a mirror sits over the picture; the engine sample's pitch follows
| the rpm and a wall or bump plays a sound. A race is one lap of the loop (past its far side and back to the start record) within
| a minute; its time becomes the best lap when it is lower. At the start the program uploads the
| road table, loads the scene's palette and puts the sign's image into the graphics processor's
| RAM, all made by the ROM set's maker at 0x0E0000, 0x0E4000 and 0x0E5000 (the loop's objects
| at 0x0E8000, the window's bank 1). Attract shows a banner over the scene and, from its ninth
| second, walks a self-test of the devices and hooks the race leaves alone.
|
| Work RAM: 0x900014 the 250 Hz clock the simulation's step length comes from (one tick a
| level-5 interrupt), 0x900100 level-5 count, 0x900102 frames, 0x900104 mode (0 attract,
| 1 race), 0x900106 car x, 0x900108 block y, 0x90010A block x, 0x90010C draw buffer (0-2),
| 0x90010E start bit last frame, 0x900110 race frames left, 0x900114 the lap's time in
| hundredths (long), 0x900118 the simulation's steering word read back after its step,
| 0x90011C and 0x900120 the camera's z and x (longs), 0x900124 race frames, 0x900126 past the
| far side, 0x900128 lap done, 0x90012A speedometer, 0x90012C rpm, 0x90012E record under wheel
| 0, 0x900130 gear character, 0x900132 the last lap (hundredths), 0x900134 first race frame,
| 0x900136 the race's gearbox (0 automatic, 1 manual; also at 0x900D44 for the shifter),
| 0x90013A the other cars' extra speed and 0x90013C the race's length (from the NVRAM settings),
| 0x90013E frames the wall lamp stays lit, 0x900140 the other cars' first object record (long),
| 0x900144 their places on the loop (4 words), 0x90014C frames since a crash, 0x90014E the
| record a reset after it starts on, 0x900200 the panel's 196-byte parameter block as
| display-list words, 0x900360 the other cars' last steps (4 words), 0x90036C a touch's mass and
| velocity, 0x900372 the race's touches, 0x900380 the touch test's directions, 0x90173E
| slow-clock word (1 in a race).
	.include "selftest.inc"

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
	.equ RACE_FRAMES, 3600		| a minute at difficulty 3
	.equ CLOCK, 0x900014
	.equ TIMEF, 0x900124
	.equ HALF, 0x900126
	.equ LAPDONE, 0x900128
	.equ SPEEDW, 0x90012A
	.equ RPMW, 0x90012C
	.equ ROAD0, 0x90012E
	.equ GEARC, 0x900130
	.equ LASTLAP, 0x900132
	.equ FIRSTF, 0x900134
	.equ MANUAL, 0x900136
	.equ PANELNEW, 0x900138		| the panel's descriptor goes with the race's first list
	.equ PACE, 0x90013A		| the other cars' extra speed, from the settings
	.equ LIMIT, 0x90013C		| the race's length in frames
	.equ WALLHIT, 0x90013E		| frames the wall lamp stays lit
	.equ CRASHT, 0x90014C		| frames since the simulation reported a crash (0: none)
	.equ SAFEROAD, 0x90014E		| the last plain road record under the car
	.equ CRASH_FRAMES, 60		| a crash stands a second, then the car is put back
	.equ SHIFT_RPM, 5500		| the shift lamp's rpm
	.equ NVSET, 0xFF4436		| the settings bytes, then their check word at 0xFF443E
	.equ GEAR, 0x900D30		| the shifter's gear, -1..4
	.equ VBLK, 0x900200
	.equ START_RECORD, 12
	.equ FAR_FIRST, 45		| records of the loop's far side
	.equ FAR_LAST, 55
	.equ EYE_UP, 60			| the eye above the car's reference point, 1/40 foot
	.equ CARREC, 0x900140		| the other cars' first object record (long)
	.equ CARPROG, 0x900144		| their places on the loop: entry << 8 | fraction, a word each
	.equ LOOP_RECORDS, 91		| the loop's own records lead its table, in driving order
	.equ CAR_BIAS, -400		| a car's faces sort nearer than the road under them
	.equ GROUND, 11			| the grass's object header
	.equ CARSTEP, 0x900360		| the step each car took the frame before (4 words)
	.equ OLDPROG, 0x900368		| a car's place before this frame's step
	.equ STEPNOW, 0x90036A		| its step this frame
	.equ TOUCHM, 0x90036C		| a touch this frame: the other car's mass (0 none),
	.equ TOUCHV, 0x90036E		| and its velocity x, z (ft/s)
	.equ TOUCHES, 0x900372		| the race's touches
	.equ AXES, 0x900380		| the touch test's four directions (3 words each)
	.equ HALF_W, 130		| a car's box: half its width and length, as its model's body
	.equ HALF_L, 280
	.equ FAR_APART, 1200
	.equ CAR_MASS, 110		| the other cars weigh what car record 0 does
	.equ ATTRACTF, 0x900312		| attract's frames since the last race
	.equ RESULTS, 0x900300		| the self-test's steps: 0 not run, 1 passed, 2 failed
	.equ TESTTEXT, 0x900320		| the self-test's line as list words
	.equ SPINROT, 0x900340		| this frame's rotation of the spinning cubes
	.equ CAR, 0x900354		| the race's car record, 0..4, chosen with the menu wheel
	.equ PALNEW, 0x900352		| the whole palette goes with the next attract list
	.equ PALIMG, 0x902000		| bank 0 as the program loaded it: 256 colour, then 256 blue words
	.equ TEST_FIRST, 540		| attract's ninth second
	.equ TEST_STEPS, 9
	.equ RESETMARK, 0x900314	| the last step's mark: the processor reset it caused is the test's
	.equ RESET_MAGIC, 0x52535421	| "RST!"
	.equ MATHCMD, 0x914002		| the math device: a command here,
	.equ MATHP, 0x911000		| parameters written and results read here
	.equ DSKCARS, 0x940000		| the data ROM: the other cars' table, its check word at +0xFFE
	.equ ADSPPORT, 0x818000		| the pipeline DSP's latches: +2n clear, +0x10+2n set
	.equ SECOND, 0xC04000		| the second host port: +0 address high, +4 low, +8 control, +0xC data
	.equ STRIPE, 0xFFE8		| attract's row-copied stripe in processor RAM (high word)
	.equ SKYLINE, 0xFFEA		| the race's skyline strip (high word)
	.equ BADGE, 0xFFE5		| attract's two-plane badge (high word)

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
	move.w #RACE_FRAMES,LIMIT
	move.w #1,LASTSTART
	clr.l CLOCK
	clr.w LASTLAP
	clr.w MANUAL
	clr.w 0x900D44
	move.w #1,0x900D2E		| the shifter is live and offers reverse: the gear comes to 0x900D30
	move.w #1,0x900F76
	lea vblk_template,%a0		| the panel's parameter block
	lea VBLK,%a1
	moveq #97,%d0
10:	move.w (%a0)+,(%a1)+
	dbra %d0,10b
	lea PALIMG,%a0			| the palette's copy starts black
	move.w #511,%d0
81:	clr.w (%a0)+
	dbra %d0,81b
	move.w #1,PALNEW
	bsr palette
	bsr scene_palette
	bsr uploads
	bsr stripe_upload
	cmpi.l #RESET_MAGIC,RESETMARK	| the self-test's last step reset the processor: the walk
	bne.s 27f			| goes on where it was, that step passed
	clr.l RESETMARK
	move.w #1,RESULTS+2*(TEST_STEPS-1)
	bra.s 29f
27:	clr.w ATTRACTF
	lea RESULTS,%a0
	moveq #TEST_STEPS-1,%d0
28:	clr.w (%a0)+
	dbra %d0,28b
29:
	clr.l CAMZ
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
	bsr pick_car			| shown above the bonnet, raced at START
	moveq #2,%d6			| block speed
	bsr move_block
	bsr self_test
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
	bsr settings
	clr.l SCORE
	clr.w TIMEF
	clr.w HALF
	clr.w LAPDONE
	move.w #1,FIRSTF
	move.w #1,PANELNEW
	clr.w WALLHIT
	clr.w CRASHT
	move.w #START_RECORD,SAFEROAD
	clr.w ATTRACTF
	clr.w TOUCHES
	clr.l CARSTEP
	clr.l CARSTEP+4
	clr.w TOUCHM
	clr.w 0x81800E			| the pipeline DSP's reset mode: the next start resets it
	clr.w ADSPSTART
	move.w #0,0x81801E		| and back to running
	moveq #0,%d0			| a gear on the shifter: the manual gearbox
	tst.w GEAR
	beq.s 35f
	moveq #1,%d0
35:	move.w %d0,MANUAL
	move.w %d0,0x900D44
	jsr sim_reset_site		| the simulation starts again at the next step
	lea DSKCARS,%a0			| the other cars on the grid ahead
	lea CARPROG,%a1
	moveq #3,%d1
63:	move.w 6(%a0),(%a1)+
	lea 8(%a0),%a0
	dbra %d1,63b
	bsr loop_objects
	move.w #0x9030,SOUND		| start sound
	move.w #0x9066,SOUND		| engine loop
	bra draw

	| Race: the steering places the bonnet; the simulation drives; one lap or a minute.
race:	move.b #0x0D,0xB80001		| converter W: channel 2 + 5, the steering
	moveq #0,%d0
	move.b 0xB00001,%d0
	mulu.w #448,%d0
	divu.w #255,%d0
	andi.w #0x1F0,%d0
	move.w %d0,CARX
	addq.w #1,TIMEF
	moveq #0,%d0			| the time in hundredths: frames x 5 / 3
	move.w TIMEF,%d0
	mulu.w #5,%d0
	divu.w #3,%d0
	andi.l #0xFFFF,%d0
	move.l %d0,SCORE
	move.w ROAD0,%d0		| the lap: the far side, then the start record again
	cmpi.w #FAR_FIRST,%d0
	blt.s 30f
	cmpi.w #FAR_LAST,%d0
	bgt.s 30f
	move.w #1,HALF
30:	tst.w HALF
	beq.s 31f
	cmpi.w #START_RECORD,%d0
	blt.s 31f
	cmpi.w #START_RECORD+3,%d0
	bgt.s 31f
	move.w #1,LAPDONE
	jmp race_end_site
31:	subq.w #1,LEFT
	bne draw
	jmp race_end_site
race_ended:
	clr.w MODE
	clr.w SLOW
	move.w #0x8066,SOUND		| engine off
	move.w #0x9064,SOUND		| finish sound
	tst.w LAPDONE
	beq draw
	move.l SCORE,%d0
	move.w %d0,LASTLAP
	cmp.l NVBEST,%d0		| a lower time is the better one
	bcc draw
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

draw:	tst.w MODE
	bne.s 32f
	move.w BLOCKX,%d2		| attract's block: 48 x 24, colour 0xF1
	move.w BLOCKY,%d3
	moveq #3,%d4
	moveq #24,%d5
	move.w #0xF1,%d6
	bsr rect
32:	move.w #0xFFF9,(%a5)		| the frame's display list, run at the frame post
	move.w #0xFC00,4(%a5)
	move.w #0xE000,12(%a5)		| image slot 1: the sign
	move.w #1,12(%a5)
	move.w #1,12(%a5)
	move.w #0xFFE0,12(%a5)
	clr.w 12(%a5)
	tst.w MODE
	beq.s 34f
	bsr panel_block			| a race: the panel's parameter block
	move.w #0xE001,12(%a5)
	lea VBLK,%a0
	moveq #97,%d0
33:	move.w (%a0)+,12(%a5)
	dbra %d0,33b
	tst.w PANELNEW
	beq.s 34f
	clr.w PANELNEW
	move.w #0xE004,12(%a5)		| the panel: its two dials, the boxes where they were
	lea panel_descriptor,%a0
	move.w #PANEL_WORDS-1,%d0
36:	move.w (%a0)+,12(%a5)
	dbra %d0,36b
	move.w #0xD000,12(%a5)		| no stripe in a race: row-copy entry 0 inactive
	moveq #3,%d0
29:	clr.w 12(%a5)
	dbra %d0,29b
34:
	move.w #0x7000,%d0		| the pipeline's polygons: in attract up to the list's end mark
	tst.w MODE
	bne.s 73f
	move.w #0xE002,%d0
73:	move.w %d0,12(%a5)
	move.w #0x30F0,12(%a5)		| the car over them: 64 x 32, colour 0xF0, rows 200-231
	move.w CARX,12(%a5)
	move.w #128+200,12(%a5)
	move.w #64,12(%a5)
	move.w #32,12(%a5)
	lea frame_list,%a0
	move.w #LIST_HEAD_WORDS-1,%d0
13:	move.w (%a0)+,12(%a5)
	dbra %d0,13b
	move.w LEFT,%d0			| the time bar: 8 + 480 x the share of the race left, 4 rows
	mulu.w #480,%d0
	divu.w LIMIT,%d0
	addq.w #8,%d0
	move.w %d0,12(%a5)
	move.w #4,12(%a5)
	move.w #0xB000,12(%a5)		| the panel: its message boxes at the next refresh
	tst.w MODE
	bne.s 71f
	bsr attract_list
	bra.s 72f
71:	tst.w FIRSTF			| a race's first picture dissolves into the next buffer
	beq.s 72f
	move.w #0xA000,12(%a5)
	move.w #0x9E37,12(%a5)
72:	move.w #0xFFFF,12(%a5)
	jmp flip_site
flipped:
	move.w DRAWBUF,%d0		| the processor draws into 1, 0, 2, 1, ...
	subq.w #1,%d0
	bpl.s 2f
	moveq #2,%d0
2:	move.w %d0,DRAWBUF
	rts

| The race's settings from NVRAM: the difficulty (bits 5-6 of the first byte) shortens the race
| from 90 s by 10 s a step, and the first group's row 1 (the high nibble of the third byte) is
| the other cars' extra speed. A check word that does not hold gives the defaults: difficulty
| 2, extra speed 9.
settings:
	moveq #2,%d0
	moveq #9,%d1
	lea NVSET,%a0
	move.w #12345,%d2
	moveq #4,%d3
1:	sub.w (%a0)+,%d2
	dbra %d3,1b
	bne.s 2f
	move.b NVSET,%d0
	lsr.b #5,%d0
	andi.w #3,%d0
	move.b NVSET+2,%d1
	lsr.b #4,%d1
	andi.w #15,%d1
2:	move.w %d1,PACE
	mulu.w #600,%d0
	move.w #RACE_FRAMES+3*600,%d1
	sub.w %d0,%d1
	move.w %d1,LEFT
	move.w %d1,LIMIT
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
	moveq #6,%d1
9:	bsr.s palette_entry
	dbra %d1,9b
	rts
| One entry from a0 (entry, red and green, blue) into bank 0 and its copy at PALIMG.
palette_entry:
	move.w (%a0)+,%d0		| entry
	lea PALIMG,%a1
	add.w %d0,%d0
	adda.w %d0,%a1
	move.w (%a0),(%a1)
	move.w 2(%a0),512(%a1)
	lsl.w #3,%d0
	move.w #0xF500,(%a5)
	move.w %d0,4(%a5)
	move.w (%a0)+,12(%a5)		| red and green
	move.w #0xF580,(%a5)
	move.w %d0,4(%a5)
	move.w (%a0)+,12(%a5)		| blue
	rts
| The scene's entries, from the table the ROM set's maker put at SCENEPAL: its count, then
| (entry, red and green, blue) each.
scene_palette:
	lea SCENEPAL,%a0
	move.w (%a0)+,%d1
	subq.w #1,%d1
14:	bsr.s palette_entry
	dbra %d1,14b
	rts

| The pictures the program puts into processor RAM at its start, each from the ROM set maker's
| table through the window's bank: the sign's image (its height and width, four words, the pixels
| two a word; image slot 1 points at it), the big dials' face, the bezel, the small dials' face,
| the two mode pictures and the mirror.
uploads:
	lea picture_table,%a2
	moveq #PICTURE_COUNT-1,%d4
26:	move.w (%a2)+,WINDOW
	movea.l (%a2)+,%a0
	move.w (%a2)+,%d2
	move.w (%a2)+,%d3
	move.w (%a2)+,%d1
	bsr.s upload_at
	dbra %d4,26b
	clr.w WINDOW
	rts
| bank, source, address (high and low word), words - 1
picture_table:
	.word 0
	.long SIGNIMAGE
	.word 0xFFE0, 0, 6+16*16/2-1
	.word 0
	.long GAUGEIMAGE
	.word 0xFFE1, 0, 6+64*64/2-1
	.word 2
	.long BEZEL
	.word 0xFFE3, 0, 6+512*20/2-1
	.word 3
	.long PICTURES
	.word 0xFFE2, 0, 6+32*32/2-1
	.word 3
	.long PICTURES+0x800
	.word 0xFFE6, 0, 6+48*12/2-1
	.word 3
	.long PICTURES+0x1000
	.word 0xFFE6, 0x2000, 6+48*12/2-1
	.word 3
	.long PICTURES+0x1800
	.word 0xFFE7, 0, 6+128*20/2-1
	.word 3
	.long PICTURES+0x2800
	.word SKYLINE, 0, 6+512*24/2-1
	.word 3
	.long PICTURES+0x5C00
	.word BADGE, 0, 6+2*(4+32*16/16)-1
	.equ PICTURE_COUNT, (. - picture_table) / 12
| d1 + 1 words from a0 to processor RAM at d2 << 16 | d3.
upload_at:
	move.w %d2,(%a5)
	move.w %d3,4(%a5)
27:	move.w (%a0)+,12(%a5)
	dbra %d1,27b
	rts

| The panel's descriptor (display-list command 14.4; longs low word first). The mirror as its
| one overlay image, over the game picture's top. Gauge slot 0 the rpm and slot 1 the speed on
| the big dial face, each needle from lower left (angle 320 of 512) clockwise through 384 steps
| for 8000 rpm and 160 mph; slots 2-5 on the small face: the steering (straight up at the
| middle, 2 steps a step), the seconds left (80 across), the engine's heat (120..280) and the
| gas (48 across). The bezel across the panel's top with the six warning lamps and the gear
| lamps, their colours and their on and off sets; the mode pictures right of the boxes ("MAN"
| for a non-zero mode word, "AUTO" for 0); the message boxes where the built-in panel has them.
panel_descriptor:
	.word 0, 0
	.word 0x0000, 0xFFE7, 192, -248	| the mirror
	.word 0xFFFF, 0xFFFF, 0, 0
	.rept 3
	.word 0, 0, 0, 0
	.endr
	.word 0x0000, 0xFFE1, 460, 30, 492, 62, 26, 4, 0, 320, -24, 500, 0x00FF	| rpm
	.word 0x0000, 0xFFE1, 370, 30, 402, 62, 26, 4, 0, 320, -12, 5, 0x00FF	| speed
	.word 0x0000, 0xFFE2, 136, 40, 152, 56, 12, 4, 0, 128, -2, 1, 0x00FF	| steering
	.word 0x0000, 0xFFE2, 184, 40, 200, 56, 12, 4, 0, 320, -24, 5, 0x00FF	| seconds left
	.word 0x0000, 0xFFE2, 232, 40, 248, 56, 12, 4, 0, 96, -12, 5, 0x00FF	| heat
	.word 0x0000, 0xFFE2, 280, 40, 296, 56, 12, 4, 0, 320, -8, 1, 0x00FF	| gas
	.word 0x0000, 0xFFE3, 114, 0		| the bezel
	| the lamp block, entries 48-63: the bezel's grey, the lamps' faces (49-54) and rims (55-60)
	| unlit, the bezel's edge; red and green words, then blue words
	.word 0x4646, 0x281E, 0x281E, 0x281E, 0x281E, 0x281E, 0x281E, 0x5A5A
	.word 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x9696, 0x0000, 0x0000
	.word 0x0050, 0x001E, 0x001E, 0x001E, 0x001E, 0x001E, 0x001E, 0x005A
	.word 0x005A, 0x005A, 0x005A, 0x005A, 0x005A, 0x00A0, 0x0000, 0x0000
	.word 0xFFAA, 0x0000, 0xFFF0, 0x0078	| a lamp on: amber face, pale yellow rim
	.word 0x281E, 0x001E, 0x5A5A, 0x005A	| off
	.word 0x2000, 0xFFE6, 548, 104		| mode pictures: "MAN"
	.word 0x0000, 0xFFE6, 548, 104		| "AUTO"
	| the gear block, entries 32-47: the boxes (34-39) and letters (40-45) unlit
	.word 0x0000, 0x0000, 0x1E28, 0x1E28, 0x1E28, 0x1E28, 0x1E28, 0x1E28
	.word 0x646E, 0x646E, 0x646E, 0x646E, 0x646E, 0x646E, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x001E, 0x001E, 0x001E, 0x001E, 0x001E, 0x001E
	.word 0x0064, 0x0064, 0x0064, 0x0064, 0x0064, 0x0064, 0x0000, 0x0000
	.word 0x28C8, 0x003C, 0xFFFF, 0x00FF	| the gear's lamp lit: green box, white letter
	.word 0x1E28, 0x001E, 0x646E, 0x0064	| unlit
	.word 8, 100, 120, 100, 232, 100
	.equ PANEL_WORDS, (. - panel_descriptor) / 2
	.if PANEL_WORDS - 198
	.error "the panel's descriptor is 198 words"
	.endif

pal_entries:
	.word 0x1C, 0x3038, 0x0048	| road: dark blue-grey
	.word 0xF0, 0xE020, 0x0020	| car: red
	.word 0xF1, 0xF0D0, 0x0010	| block: yellow
	.word 0xF2, 0xE0F0, 0x00F0	| the list's frame and time bar: pale grey
	.word 0x00, 0x0000, 0x0000	| black
	.word 0xF3, 0xFFFF, 0x00A0	| attract's banner text (command 9 makes it blink)
	.word 0xF4, 0x2030, 0x0080	| attract's banner: dark blue

| The list's fixed head: the title in font 0, a frame under it, and the time bar's command up
| to its width (list rows are the screen's + 128).
frame_list:
	.word 0x40F1, 0, 24, 128+10	| text, colour 0xF1, font 0, at (24, 10)
	.word 0x4154, 0x4E52, 0x4556, 0x4F4C	| "TARNVELO", the first byte of each word low
	.word 0				| its NUL, then the pad to a word
	.word 0x30F2, 16, 128+6, 80, 2	| rectangle, colour 0xF2: above the title (below the overlay's strip)
	.word 0x30F2, 16, 128+22, 80, 2	| and below it
	.word 0x30F2, 16, 128+28	| the time bar (width and height follow)
	.equ LIST_HEAD_WORDS, (. - frame_list) / 2

| The panel's parameter block as its 98 list words (two bytes a word, the first low): flags 1
| at 0x28 (the lower screen's bank and the panel's refresh), the background words at 0x2C and
| 0x2E, and the boxes' lines from 0x30: "LAST 00.00" (the box left of the shown panel) /
| "SPEED 000", "RPM 00000" / "G1 00.00" (gear and time), "BEST 00.00".
vblk_template:
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0001, 0x0000, 0x1C1C, 0x1C1C
	.word 0x414C, 0x5453, 0x3020, 0x2E30, 0x3030, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x5053, 0x4545, 0x2044, 0x3030
	.word 0x0030, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x5052, 0x204D
	.word 0x3030, 0x3030, 0x0030, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x3147, 0x3020, 0x2E30, 0x3030, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x4542, 0x5453, 0x3020, 0x2E30, 0x3030, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word 0x0000, 0x0000

| ---- the coprocessors, every frame ----------------------------------------------------------
	.equ ADSPREC, 0x809400		| data word 2560: object record 1, 25 words (50 bytes) each
	.equ ADSPVIEW, 0x80BFEA		| data word 8181: the view matrix
	.equ ADSPSTART, 0x80BFFE	| data word 8191: 0 starts the pipeline
	.equ DSP, 0x850000		| DSP port: +0 address, +4 data (advancing by 2), +0x16 bank
	.equ SIMSTEER, 0x900118
	.equ ROAD, 0x0E0000		| the road table: word count, then the DSP RAM words

	.equ ADSPSCALE, 0x80BFC8	| data word 8164: the screen scales (0: none) and the fog factor
	.equ ADSPFOG, 0x80BE2E		| data words 7959-7960: the depth the fog starts at
	.equ FOG_FACTOR, 30000		| f = 15,000 at the first step: x (32767 - f) / 32768
	.equ FOG_NEAR, 1500		| view units (half the world's): 75 feet
	.equ ADSPEYE, 0x80BFD2		| data word 8169: the viewer's x, y, z (longs)
	.equ ADSPLIGHT, 0x80BFDE	| data word 8175: two light vectors
	.equ CAMZ, 0x90011C
	.equ CAMX, 0x900120
	.equ SCENEPAL, 0x0E4000		| the scene's palette entries
	.equ SIGNIMAGE, 0x0E5000	| the sign's image
	.equ LOOP, 0x0E0000		| the road loop's objects: count, then 16 words each (bank 1)
	.equ WINDOW, 0x0E0000		| a word written to the ROM window picks its bank (value & 3)
	.equ GAUGEIMAGE, 0x0E2000	| the panel's dial face (in the window's first bank, after the road table)
	.equ BEZEL, 0x0E0000		| the panel's bezel (bank 2)
	.equ PICTURES, 0x0E0000		| the small dials' face, mode pictures, mirror (bank 3)

| The scene's records from the table below (the spinning ones take rotation (frame / 4) mod 16),
| then the list's end; the view: no rotation, the camera in a race at ((car x - 224) x 2, 0, z),
| z moving ahead by gas / 8 a frame within 0..2047, at (0, 0, 0) otherwise; the light from
| above, the left and the front.
coprocessors:
	moveq #0,%d0			| attract: the camera at the start
	clr.l CAMZ
	tst.w MODE
	beq.s 20f
	move.w %d7,%d0
	lsr.w #3,%d0
	add.l %d0,CAMZ
	andi.l #0x7FF,CAMZ
	move.w CARX,%d0
	subi.w #224,%d0
	ext.l %d0
	add.l %d0,%d0
20:	move.l %d0,CAMX
	bsr spin_rotation
	lea ADSPREC,%a0
	lea scene,%a1
	moveq #SCENE_OBJECTS-1,%d1
16:	move.w (%a1)+,(%a0)		| object header
	lea identity,%a3
	tst.w (%a1)+			| spinning?
	beq.s 17f
	lea SPINROT,%a3
17:	lea 2(%a0),%a2			| rotation
	moveq #8,%d0
18:	move.w (%a3)+,(%a2)+
	dbra %d0,18b
	move.l (%a1)+,20(%a0)		| world x, y, z
	move.l (%a1)+,24(%a0)
	move.l (%a1)+,28(%a0)
	move.w (%a1)+,32(%a0)		| depth bias
	move.w (%a1)+,34(%a0)		| flags
	lea 50(%a0),%a0
	dbra %d1,16b
	tst.w MODE
	bne.s 24f
	move.w #-1,(%a0)		| attract: the list ends after the scene (a race keeps the loop)
	lea ADSPVIEW,%a0
	lea identity,%a3
	moveq #8,%d0
19:	move.w (%a3)+,(%a0)+
	dbra %d0,19b
	move.l CAMX,ADSPEYE
	clr.l ADSPEYE+4
	move.l CAMZ,ADSPEYE+8
	bra.s 25f
24:	bsr race_view
	bsr other_cars
25:
	lea ADSPLIGHT,%a0
	move.w #-6000,(%a0)+
	move.w #9000,(%a0)+
	move.w #-9000,(%a0)+
	clr.l (%a0)+
	clr.w (%a0)+
	move.l #0x02000200,ADSPSCALE	| screen scales x and y of 512: the projection as it is
	| Fog: a shaded face whose far corner lies more than FOG_NEAR ahead shows a little over
	| half as bright. Its steps are 65,536 units of depth apart, longer than the loop is across,
	| so the start sits one step short of FOG_NEAR, and only the first step is ever met.
	move.w #FOG_FACTOR,ADSPSCALE+4
	move.l #FOG_NEAR-0x10000,ADSPFOG
	move.l #0xFFF00000,0x90016A	| where the polygon data goes in processor RAM
	move.l #0xFFF80000,0x90016E	| and the word that ends it
	clr.w ADSPSTART

	tst.w MODE
	bne race_sim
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
	move.w #0x3E32,(%a1)
	clr.w 4(%a1)			| +50: no touch
	move.w #0x61,0x16(%a1)
	move.w #0x3E08,(%a1)
	move.w #1,4(%a1)		| one step
	move.w #0x61,0x16(%a1)
	move.w #0x3E02,(%a1)
	move.w 4(%a1),SIMSTEER
	rts

| The race's camera: the car's orientation (the view), its position A, B, C with the eye a little
| above it, from the simulation's output block.
race_view:
	lea DSP,%a1
	move.w #0x61,0x16(%a1)
	move.w #0x3C0E,(%a1)		| +14: nine orientation words, then +32 the position
	lea ADSPVIEW,%a0
	moveq #8,%d0
26:	move.w 4(%a1),(%a0)+
	dbra %d0,26b
	lea ADSPEYE,%a0
	move.w 4(%a1),(%a0)+		| A, high word first
	move.w 4(%a1),(%a0)+
	move.w 4(%a1),%d0		| B, up
	swap %d0
	move.w 4(%a1),%d0
	addi.l #EYE_UP,%d0
	move.l %d0,(%a0)+
	move.w 4(%a1),(%a0)+		| C
	move.w 4(%a1),(%a0)+
	rts

| The race's input block and step: start record and offset (on the first frame, with the
| simulation reset; after a crash has stood its time, a reset on the last plain road), pedals, the shifter's gear (0 reads as drive), automatic, engine running,
| the starter below 700 rpm, the overload limit, car 0; the steering; then the outputs the game
| shows and hears.
race_sim:
	lea DSP,%a1
	move.w #0x61,0x16(%a1)
	move.w #0x3E0A,(%a1)
	moveq #0,%d1
	moveq #-1,%d0
	tst.w FIRSTF
	beq.s 37f
	moveq #START_RECORD,%d0
37:	cmpi.w #CRASH_FRAMES,CRASHT	| the model keeps its crash until a reset: ask for one
	blt.s 40f			| every frame until it is honoured
	moveq #1,%d1
	move.w SAFEROAD,%d0
40:	move.w %d1,4(%a1)		| +10 reset request
	clr.w 4(%a1)			| +12 relink
	move.w %d0,4(%a1)		| +14 start record, or none
	clr.w 4(%a1)			| +16 offset x, y, z (longs, low word first): 2 feet up
	clr.w 4(%a1)
	clr.w 4(%a1)
	clr.w 4(%a1)
	move.w #-80,4(%a1)
	move.w #-1,4(%a1)
	moveq #0,%d0			| +28 clutch: the automatic gearbox works its own;
	tst.w MANUAL			| the pedal (channel 11, released at its top) otherwise
	beq.s 39f
	move.b #0x50,0xB80001		| converter X: channel 10 + 1
	move.w #4080,%d0
	sub.w 0xB80000,%d0
	bpl.s 39f
	moveq #0,%d0
39:	move.w %d0,4(%a1)
	move.b #0x09,0xB80001		| converter W: channel 2 + 1, the brake
	moveq #0,%d0
	move.b 0xB00001,%d0
	lsl.w #4,%d0
	move.w %d0,4(%a1)		| +30 brake
	move.w %d7,%d0
	lsl.w #4,%d0
	move.w %d0,4(%a1)		| +32 throttle
	move.w GEAR,%d0
	tst.w MANUAL
	bne.s 41f
	tst.w %d0
	bne.s 41f
	moveq #1,%d0
41:	move.w %d0,4(%a1)		| +34 requested gear
	moveq #1,%d0
	sub.w MANUAL,%d0
	move.w %d0,4(%a1)		| +36 automatic
	move.w #1,4(%a1)		| +38 engine running
	moveq #0,%d0
	cmpi.w #700,RPMW
	bge.s 42f
	moveq #1,%d0
42:	move.w %d0,4(%a1)		| +40 starter
	move.w #3000,4(%a1)		| +42 overload limit
	move.w TOUCHV,4(%a1)		| +44 a touch: the other car's velocity x, y, z
	clr.w 4(%a1)
	move.w TOUCHV+2,4(%a1)
	move.w TOUCHM,4(%a1)		| +50 and its mass (0: none)
	move.w #0x61,0x16(%a1)
	move.w #0x3E48,(%a1)
	move.w CAR,4(%a1)		| +72 the car record
	move.b #0x0D,0xB80001		| the steering, centred, six times
	moveq #0,%d0
	move.b 0xB00001,%d0
	subi.w #128,%d0
	muls.w #6,%d0
	move.w %d0,0x900D46
	move.w #0x61,0x16(%a1)		| new input (2: stored, no step through this port)
	move.w #0x3E08,(%a1)
	move.w #2,4(%a1)
	move.w #0x0008,SECOND+8		| one step, asked through the second host port
	clr.w FIRSTF
	move.w #0x61,0x16(%a1)
	move.w #0x3C3A,(%a1)		| +58 speedometer, +60 rpm, +62 the per-gear rpm words
	move.w 4(%a1),SPEEDW
	move.w 4(%a1),RPMW
	move.w 4(%a1),%d3		| reverse's
	move.w 4(%a1),%d0		| (not written)
	moveq #0x31,%d2			| the gear whose word is 0 (within 2): '1'..'4', 'R', else 'N'
	moveq #3,%d1
43:	move.w 4(%a1),%d0
	bpl.s 44f
	neg.w %d0
44:	cmpi.w #2,%d0
	ble.s 46f
	addq.w #1,%d2
	dbra %d1,43b
	moveq #0x4E,%d2
	tst.w %d3
	bpl.s 45f
	neg.w %d3
45:	cmpi.w #2,%d3
	bgt.s 46f
	moveq #0x52,%d2
46:	tst.w MANUAL			| the manual gearbox shows the shifter's gear
	beq.s 38f
	moveq #0x4E,%d2
	move.w GEAR,%d0
	beq.s 38f
	moveq #0x52,%d2
	tst.w %d0
	bmi.s 38f
	moveq #0x30,%d2
	add.w %d0,%d2
38:	move.w %d2,GEARC
	move.w #0x61,0x16(%a1)
	move.w #0x3C56,(%a1)		| +86 the crash flag, +88 the record under wheel 0,
	move.w 4(%a1),%d0		| +90 its surface, +94 the settled flag
	move.w 4(%a1),ROAD0
	move.w 4(%a1),%d1
	move.w 4(%a1),%d2
	move.w 4(%a1),%d2
	tst.w %d0
	bne.s 33f
	clr.w CRASHT
	cmpi.w #2,%d1			| a reset lands on plain road, never on a wall or the
	bne.s 35f			| stretch that crashes a car standing on it
	move.w ROAD0,SAFEROAD
	bra.s 35f
33:	tst.w CRASHT			| crashed: the crash sound and the wall lamp once,
	bne.s 34f
	move.w #0x9051,SOUND
	move.w #CRASH_FRAMES,WALLHIT
	move.w #1,CRASHT
	bra.s 35f
34:	tst.w %d2			| then its time, counted once the model has settled
	beq.s 35f			| (it honours a reset only then)
	cmpi.w #CRASH_FRAMES,CRASHT
	bge.s 35f
	addq.w #1,CRASHT
35:	move.w #0x61,0x16(%a1)
	move.w #0x3C60,(%a1)		| +96 the event word: a wall or a bump, then cleared
	tst.w 4(%a1)
	beq.s 47f
	move.w #0x61,0x16(%a1)
	move.w #0x3C60,(%a1)
	clr.w 4(%a1)
	move.w #0x9050,SOUND
	cmpi.w #30,WALLHIT		| (a crash's lamp stays its own time)
	bge.s 47f
	move.w #30,WALLHIT
47:	move.w RPMW,%d0			| the engine's pitch: (300 + rpm / 16) x 12 Hz
	bpl.s 48f
	moveq #0,%d0
48:	lsr.w #4,%d0
	addi.w #300,%d0
	cmpi.w #1023,%d0
	bls.s 49f
	move.w #1023,%d0
49:	ori.w #0x400,%d0
	move.w #0xA066,SOUND
	move.w %d0,SOUND
	rts

| The race's objects after the scene's: the road loop's records and walls from the table the
| ROM set's maker put at LOOP, then the list's end.
loop_objects:
	move.w #1,WINDOW
	lea ADSPREC+50*SCENE_OBJECTS,%a0
	lea LOOP,%a1
	move.w (%a1)+,%d1
	subq.w #1,%d1
50:	move.w (%a1)+,(%a0)		| header
	lea 2(%a0),%a2
	moveq #8,%d0
51:	move.w (%a1)+,(%a2)+		| rotation
	dbra %d0,51b
	move.l (%a1)+,20(%a0)		| x, y, z
	move.l (%a1)+,24(%a0)
	move.l (%a1)+,28(%a0)
	clr.w 32(%a0)
	move.w #0x1000,34(%a0)
	lea 50(%a0),%a0
	dbra %d1,50b
	move.l %a0,CARREC
	move.w #-1,(%a0)
	clr.w WINDOW
	rts

| The four other cars after the loop's objects: each moves along the loop's records at its own
| speed (in 1/256 of a record a frame), between two records' positions, in its own lane, turned
| as the record it is on; then the grass round the eye and the list's end. A driver never runs
| into the player's car: where its step would make the two touch it waits where it was. If they
| touch there too, the player ran into it, and the input block reports the touch.
other_cars:
	movem.l %d2-%d6/%a2-%a6,-(%sp)
	move.w #1,WINDOW
	clr.w TOUCHM
	movea.l CARREC,%a0
	lea CARPROG,%a4
	lea DSKCARS,%a3
	moveq #3,%d6
60:	move.w (%a3)+,(%a0)		| header
	move.w (%a3)+,%d0		| speed
	add.w PACE,%d0
	move.w %d0,STEPNOW
	move.w (%a3)+,%d2		| lane
	addq.l #2,%a3			| (the grid's entry)
	move.w (%a4),OLDPROG
	add.w (%a4),%d0
	cmpi.w #LOOP_RECORDS*256,%d0
	blo.s 61f
	subi.w #LOOP_RECORDS*256,%d0
61:	move.w %d0,(%a4)
	bsr place_car
	bsr touch
	beq.s 66f
	clr.w STEPNOW			| the driver waits
	move.w OLDPROG,%d0
	move.w %d0,(%a4)
	bsr place_car
	bsr touch
	beq.s 66f
	bsr touched
66:	move.w STEPNOW,CARSTEP-CARPROG(%a4)
	addq.l #2,%a4
	move.w #CAR_BIAS,32(%a0)
	move.w #0x1000,34(%a0)
	lea 50(%a0),%a0
	dbra %d6,60b
	move.w #GROUND,(%a0)		| the grass under the eye, sorted behind everything
	lea identity,%a3
	lea 2(%a0),%a2
	moveq #8,%d0
65:	move.w (%a3)+,(%a2)+
	dbra %d0,65b
	move.l ADSPEYE,20(%a0)
	clr.l 24(%a0)
	move.l ADSPEYE+8,28(%a0)
	move.w #32767,32(%a0)
	move.w #0x1000,34(%a0)
	move.w #-1,50(%a0)
	clr.w WINDOW
	movem.l (%sp)+,%d2-%d6/%a2-%a6
	rts
| A car's rotation and position (object record a0) at its place d0 on the loop in lane d2.
place_car:
	move.w %d0,%d1
	lsr.w #8,%d1			| this record's entry
	andi.w #0xFF,%d0		| the way to the next one
	move.w %d1,%d3
	addq.w #1,%d3
	cmpi.w #LOOP_RECORDS,%d3
	blo.s 62f
	moveq #0,%d3
62:	lsl.w #5,%d1			| 32 bytes an entry
	lsl.w #5,%d3
	lea LOOP+2,%a1
	lea (%a1,%d3.w),%a2
	adda.w %d1,%a1
	lea 2(%a1),%a5			| rotation
	lea 2(%a0),%a6
	moveq #8,%d1
64:	move.w (%a5)+,(%a6)+
	dbra %d1,64b
	moveq #14,%d5
	moveq #0,%d1			| x: across is the rotation's word 0
	moveq #20,%d4
	bsr.s car_axis
	move.l 24(%a1),24(%a0)		| y: the road's
	moveq #12,%d1			| z: its word 6
	moveq #28,%d4
	bsr.s car_axis
	rts
| One axis of a car's position (offset d4 in the entries and the record): this record's, plus
| the fraction d0 / 256 of the way to the next (a2), plus the lane d2 along the rotation's
| word at byte d1 (16384 = 1).
car_axis:
	move.l (%a2,%d4.w),%d3
	sub.l (%a1,%d4.w),%d3
	muls.w %d0,%d3
	asr.l #8,%d3
	add.l (%a1,%d4.w),%d3
	move.w 2(%a1,%d1.w),%d1
	muls.w %d2,%d1
	asr.l %d5,%d1
	add.l %d1,%d3
	move.l %d3,(%a0,%d4.w)
	rts

| Whether the player's car and the other car at a0 touch (Z clear if so): on the ground, two
| boxes of HALF_W across and HALF_L along each side of their middles, each turned as its
| rotation says (across its word 0 and 6, along its word 2 and 8, in x and z). They touch unless
| the middles lie further apart along one of the four edges' directions than the boxes reach.
touch:
	movem.l %d0-%d7/%a1-%a2,-(%sp)
	move.l ADSPEYE,%d0
	sub.l 20(%a0),%d0		| the player's middle from the car's: x
	move.l ADSPEYE+8,%d1
	sub.l 28(%a0),%d1		| and z
	move.l %d0,%d2
	bpl.s 1f
	neg.l %d2
1:	cmpi.l #FAR_APART,%d2		| far apart (and the products below stay in range)
	bgt 9f
	move.l %d1,%d2
	bpl.s 2f
	neg.l %d2
2:	cmpi.l #FAR_APART,%d2
	bgt 9f
	lea AXES,%a1			| the directions: x, z and the box's reach along it
	move.w 2(%a0),(%a1)+
	move.w 14(%a0),(%a1)+
	move.w #HALF_W,(%a1)+
	move.w 6(%a0),(%a1)+
	move.w 18(%a0),(%a1)+
	move.w #HALF_L,(%a1)+
	move.w ADSPVIEW,(%a1)+		| the player's car: the orientation the step reported
	move.w ADSPVIEW+12,(%a1)+
	move.w #HALF_W,(%a1)+
	move.w ADSPVIEW+4,(%a1)+
	move.w ADSPVIEW+16,(%a1)+
	move.w #HALF_L,(%a1)+
	lea AXES,%a1
	moveq #3,%d6
3:	move.w (%a1),%d2		| |middles . u|
	muls.w %d0,%d2
	move.w 2(%a1),%d3
	muls.w %d1,%d3
	add.l %d3,%d2
	bpl.s 4f
	neg.l %d2
4:	asr.l #7,%d2
	asr.l #7,%d2
	moveq #0,%d3			| both boxes' reach along u: the sum of |v . u| x v's reach
	lea AXES,%a2
	moveq #3,%d5
5:	move.w (%a2)+,%d4
	muls.w (%a1),%d4
	move.w (%a2)+,%d7
	muls.w 2(%a1),%d7
	add.l %d7,%d4
	bpl.s 6f
	neg.l %d4
6:	asr.l #7,%d4
	asr.l #7,%d4
	mulu.w (%a2)+,%d4
	add.l %d4,%d3
	dbra %d5,5b
	asr.l #7,%d3
	asr.l #7,%d3
	cmp.l %d3,%d2
	bgt 9f			| apart along u
	addq.l #6,%a1
	dbra %d6,3b
	moveq #1,%d0
	bra.s 8f
9:	moveq #0,%d0
8:	movem.l (%sp)+,%d0-%d7/%a1-%a2	| (the flags stay)
	rts

| The touch for the input block: the other car's mass and its velocity in feet a second, x and
| z, along its heading at the step it took the frame before (1/256 of an 8-foot record a frame
| at 60 frames: 15/8 feet a second a step).
touched:
	movem.l %d0-%d1,-(%sp)
	move.w #CAR_MASS,TOUCHM
	addq.w #1,TOUCHES
	move.w 6(%a0),%d0
	bsr.s 1f
	move.w %d0,TOUCHV
	move.w 18(%a0),%d0
	bsr.s 1f
	move.w %d0,TOUCHV+2
	movem.l (%sp)+,%d0-%d1
	rts
1:	muls.w CARSTEP-CARPROG(%a4),%d0
	move.l %d0,%d1
	lsl.l #4,%d0
	sub.l %d1,%d0
	moveq #17,%d1
	asr.l %d1,%d0
	rts

| The panel's parameter block for this frame: speed (mph), rpm and gear words for the gauges and
| lamps, and the boxes' text: speed, rpm, gear, the time, the best lap, the last lap.
panel_block:
	move.w SPEEDW,%d0		| speedometer / 4 = mph
	bpl.s 52f
	neg.w %d0
52:	lsr.w #2,%d0
	move.w %d0,VBLK+0x12
	move.w RPMW,VBLK+0x14
	move.w 0x900D46,%d0		| the steering dial: the steering word / 12, -64..63
	ext.l %d0
	divs.w #12,%d0
	move.w %d0,VBLK+0x1A
	moveq #0,%d0			| the heat: 120 + rpm / 50
	move.w RPMW,%d0
	bpl.s 56f
	moveq #0,%d0
56:	divu.w #50,%d0
	addi.w #120,%d0
	move.w %d0,VBLK+0x1C
	moveq #0,%d0			| the seconds left
	move.w LEFT,%d0
	divu.w #60,%d0
	move.w %d0,VBLK+0x1E
	move.w %d7,%d0			| the gas / 5
	ext.l %d0
	divu.w #5,%d0
	move.w %d0,VBLK+0x20
	move.w GEARC,%d0		| the gear lamps: R -1, N 0, 1..4
	moveq #-1,%d1
	cmpi.w #0x52,%d0
	beq.s 57f
	moveq #0,%d1
	cmpi.w #0x4E,%d0
	beq.s 57f
	move.w %d0,%d1
	subi.w #0x30,%d1
57:	move.w %d1,VBLK+0x22
	moveq #0,%d1			| the warning lamps, lamp k in bit 15 - k:
	cmpi.w #700,RPMW		| 0 the starter turns,
	bge.s 58f
	bset #15,%d1
58:	tst.w WALLHIT			| 1 a wall or a bump (for half a second),
	beq.s 59f
	subq.w #1,WALLHIT
	bset #14,%d1
59:	cmpi.w #SHIFT_RPM,RPMW		| 2 shift up,
	ble.s 66f
	bset #13,%d1
66:	tst.w HALF			| 3 past the far side,
	beq.s 67f
	bset #12,%d1
67:	cmpi.w #600,LEFT		| 4 the last ten seconds,
	bcc.s 68f
	bset #11,%d1
68:	tst.w MANUAL			| 5 the manual gearbox
	beq.s 69f
	bset #10,%d1
69:	move.w %d1,VBLK+0x24
	move.w MANUAL,VBLK+0x26		| the mode picture
	move.w #3,VBLK+0x28		| flags: the lower screen's bank, the refresh, the overlay
	move.w ADSPVIEW,%d0		| the skyline turns with the view: its heading's cosine
	move.w %d0,VBLK+0x04
	asr.w #1,%d0			| and sine, with the horizon's ends half of them across
	neg.w %d0
	move.w %d0,VBLK+0x0C
	move.w ADSPVIEW+4,%d0
	move.w %d0,VBLK+0x10
	asr.w #1,%d0
	move.w %d0,VBLK+0x00
	lea VBLK+0xA8,%a0		| the seven strips of the turn: the one skyline, side by side
	moveq #6,%d0
47:	clr.w (%a0)+			| (longs low word first)
	move.w #SKYLINE,(%a0)+
	dbra %d0,47b
	moveq #0,%d0
	move.w VBLK+0x12,%d0
	moveq #2,%d1
	move.w #TEXT+40+8,%d2		| "SPEED nnn"
	bsr put_digits
	moveq #0,%d0
	move.w RPMW,%d0
	bpl.s 53f
	moveq #0,%d0
53:	moveq #4,%d1
	move.w #TEXT+60+8,%d2		| "RPM nnnnn"
	bsr put_digits
	move.w #TEXT+80+1,%d2		| "Gc ss.cc", "Mc ss.cc" with the manual gearbox
	eori.w #1,%d2
	lea VBLK,%a2
	move.b GEARC+1,0(%a2,%d2.w)
	moveq #0x47,%d0
	tst.w MANUAL
	beq.s 37f
	moveq #0x4D,%d0
37:	move.b %d0,TEXT+80+1(%a2)	| the line's first character: its word's low byte
	move.l SCORE,%d0
	move.w #TEXT+80+7,%d2
	bsr put_time
	move.l NVBEST,%d0
	cmpi.l #9999,%d0
	bls.s 54f
	move.l #9999,%d0
54:	move.w #TEXT+100+9,%d2		| "BEST ss.cc"
	bsr put_time
	moveq #0,%d0
	move.w LASTLAP,%d0
	move.w #TEXT+0+9,%d2		| "LAST ss.cc"
	bra put_time
	.equ TEXT, 0x30			| the boxes' text in the block: 3 boxes of 2 lines of 20

| Hundredths d0 (below 10000) as ss.cc ending at text offset d2.
put_time:
	divu.w #100,%d0
	move.l %d0,-(%sp)
	swap %d0
	andi.l #0xFFFF,%d0
	moveq #1,%d1
	bsr put_digits
	subq.w #1,%d2			| past the point
	move.l (%sp)+,%d0
	andi.l #0xFFFF,%d0
	moveq #1,%d1
| d1 + 1 decimal digits of d0 (below 655360), the last at text offset d2, right to left; the
| block's bytes go two to a list word, the first in the low byte.
put_digits:
	lea VBLK,%a2
55:	divu.w #10,%d0
	swap %d0
	addi.b #0x30,%d0
	move.w %d2,%d3
	eori.w #1,%d3
	move.b %d0,0(%a2,%d3.w)
	clr.w %d0
	swap %d0
	subq.w #1,%d2
	dbra %d1,55b
	rts

| ---- the math device, attract's list and its self-test --------------------------------------

| The spinning cubes' rotation about y this frame, a turn in 64 frames: sine and cosine of
| frames x 1024 from the math device (commands 20 and 21; 16384 = 1).
spin_rotation:
	move.w FRAMES,%d0
	lsl.w #8,%d0
	lsl.w #2,%d0
	move.w #20,MATHCMD
	move.w %d0,MATHP
	move.w MATHP,%d2		| sine
	move.w #21,MATHCMD
	move.w %d0,MATHP
	move.w MATHP,%d3		| cosine
	lea SPINROT,%a0
	move.w %d3,(%a0)+
	clr.w (%a0)+
	move.w %d2,(%a0)+
	clr.w (%a0)+
	move.w #16384,(%a0)+
	clr.w (%a0)+
	neg.w %d2
	move.w %d2,(%a0)+
	clr.w (%a0)+
	move.w %d3,(%a0)+
	rts

| Attract's stripe: 8 rows of 512 pixels, blocks of 32 in the banner's text colour and its
| blue, into processor RAM at STRIPE << 16, which row-copy entry 0 puts at the picture's foot.
stripe_upload:
	move.w #STRIPE,(%a5)
	clr.w 4(%a5)
	move.w #8*512/2-1,%d1
	moveq #0,%d2
74:	move.w #0xF3F3,%d0
	btst #4,%d2
	beq.s 75f
	move.w #0xF4F4,%d0
75:	move.w %d0,12(%a5)
	addq.w #1,%d2
	dbra %d1,74b
	rts

| The car the wheel's place in attract picks: record 0 with its w (0..28) up to the middle, one
| more each 3 steps right of it, at most 4.
pick_car:
	moveq #0,%d0
	move.w CARX,%d0
	lsr.w #4,%d0
	subi.w #14,%d0
	bgt.s 62f
	moveq #-2,%d0
62:	addq.w #2,%d0
	divu.w #3,%d0
	cmpi.w #4,%d0
	bls.s 64f
	moveq #4,%d0
64:	move.w %d0,CAR
	rts

| Attract's own commands after the frame's: font 3's metrics (16 x 16 glyphs 18 apart), a
| window round the banner, the banner (a point-list polygon) and "PRESS START" in font 3 inside
| it, the whole window again, a line under the banner, the sign scaled three times and as an
| object, colour table 1 for the scene's flat colours as they are, the stripe's row copy, the
| banner text's colour blinking every 32 frames (a palette load), the self-test's line, the
| car the wheel picks ("CAR 1" to "CAR 5") above the bonnet, and the drawing moved to the next
| buffer (what follows draws nothing).
attract_list:
	tst.w PALNEW
	beq.s 90f
	clr.w PALNEW
	bsr palette_list
90:	lea attract_words,%a0
	move.w #ATTRACT_WORDS-1,%d0
76:	move.w (%a0)+,12(%a5)
	dbra %d0,76b
	move.w #0x90F3,12(%a5)		| entry 0xF3: bright or dim
	move.w #1,12(%a5)
	move.w #0xFFFF,%d0
	move.w #0xA000,%d1
	btst #5,FRAMES+1
	beq.s 77f
	move.w #0x8080,%d0
	move.w #0x5000,%d1
77:	move.w %d0,12(%a5)
	move.w %d1,12(%a5)
	bsr test_line
	move.w #0x40F2,12(%a5)		| the self-test's line, font 0
	clr.w 12(%a5)
	move.w #24,12(%a5)
	move.w #128+228,12(%a5)
	lea TESTTEXT,%a0
	moveq #7,%d0			| 14 characters, the NUL and a byte: the next command word is aligned
78:	move.w (%a0)+,12(%a5)
	dbra %d0,78b
	move.w #0x40F1,12(%a5)		| the car's number, font 0, yellow
	clr.w 12(%a5)
	move.w CARX,%d0
	addi.w #12,%d0
	move.w %d0,12(%a5)
	move.w #128+186,12(%a5)
	move.w #0x4143,12(%a5)		| "CA"
	move.w #0x2052,12(%a5)		| "R "
	move.w CAR,%d0			| the digit and the NUL
	addi.w #0x31,%d0
	move.w %d0,12(%a5)
	move.w #0xE003,12(%a5)		| drawing moves to the next buffer
	rts

attract_words:
	.word 0xE005, 0x0003, 16, 16, 18, 0, 0, 0, 0
	.word 0x5000, 0, 128+96, 511, 128+160
	.word 0x60F4, 110, 128+100, 402, 128+100, 382, 128+136, 130, 128+136, 0xFFFF
	.word 0x40F3, 3, 157, 128+110
	.word 0x5250, 0x5345, 0x2053, 0x5453, 0x5241, 0x0054	| "PRESS START"
	.word 0x5000, 0, 128, 511, 383
	.word 0x20F3, 120, 128+144, 392, 128+144
	.word 0x20F3, 120, 128+148, 256, 128+156	| a chevron under it, shallow lines
	.word 0x20F3, 392, 128+148, 256, 128+156
	.word 0x20F1, 246, 128+150, 256, 128+170	| and a steep pair down to its point
	.word 0x20F1, 266, 128+150, 256, 128+170
	.word 0x20F1, 256, 128+173, 256, 128+173	| a one-pixel line: the point below
	.word 0x8000, 440, 128+100, 0x0020, BADGE, 0x0000	| the badge, two colour planes
	.word 0x1001, 440, 128+40, 487, 128+40, 0, 128+87, 440, 128+87, 0xFFFF, 0xFFFF
	.word 0x8000, 24, 128+40, 0x0020, 0xFFE0, 0x0000
	.word 0xC001, 20, 8, 20*257, 21*257, 22*257, 23*257, 24*257, 25*257, 26*257, 27*257
	.word 0xD000, 0x0000, STRIPE, 128+124, 8
	.equ ATTRACT_WORDS, (. - attract_words) / 2

| The whole of bank 0 from PALIMG as one palette load (command 9): the graphics program's palette
| image is loaded whole whenever a load changes it, so the blink's one entry needs the rest in
| it first. Two entries a three words: the first's colour word, the second's red with the
| first's blue, the second's blue with its green.
palette_list:
	move.w #0x9000,12(%a5)
	move.w #256,12(%a5)
	lea PALIMG,%a0
	moveq #127,%d1
91:	move.w (%a0),12(%a5)
	move.w 2(%a0),%d0		| the second's colour: red high, green low
	move.w 512(%a0),%d2		| the first's blue
	move.w %d0,%d3
	lsr.w #8,%d3
	lsl.w #8,%d2
	or.w %d3,%d2
	move.w %d2,12(%a5)
	move.w 514(%a0),%d2		| the second's blue, then its green
	andi.w #0xFF,%d2
	lsl.w #8,%d0
	or.w %d0,%d2
	move.w %d2,12(%a5)
	addq.l #4,%a0
	dbra %d1,91b
	rts

| The self-test's line as list words (the first byte low): "TEST " and a character a step, its
| number when it passed, X when it failed, - before it ran; then the NUL.
test_line:
	lea TESTTEXT,%a0
	move.l #0x45545453,(%a0)	| "TEST"
	move.w #0x3020,4(%a0)		| " " and step 0's
	lea RESULTS,%a1
	moveq #0,%d1
79:	moveq #0x2D,%d0
	move.w (%a1)+,%d2
	beq.s 80f
	moveq #0x58,%d0
	subq.w #1,%d2
	bne.s 80f
	moveq #0x30,%d0
	add.w %d1,%d0
80:	move.w %d1,%d2
	addq.w #5,%d2
	eori.w #1,%d2
	move.b %d0,0(%a0,%d2.w)
	addq.w #1,%d1
	cmpi.w #TEST_STEPS,%d1
	blt.s 79b
	clr.w 14(%a0)			| the NUL after the 14th character and the byte after it
	rts

| Attract walks the board from its ninth second, a step each 32 frames: the math device, the
| data ROM, page 6's and page A's latches, the pipeline DSP's latches with its hold and reset,
| the DSP port's bank 0 and the second host port, the hooks that skip or replace routines,
| the menu wheel's hooks with the graphics program's restart, and an unassigned opcode.
	SELF_TEST_WALK %d0-%d6/%a0-%a4, 5
test_steps:
	.word test_math-test_steps, test_data_rom-test_steps, test_page6-test_steps
	.word test_pageA-test_steps, test_adsp-test_steps, test_ports-test_steps
	.word test_hooks-test_steps, test_wheel-test_steps, test_reset-test_steps
	SELF_TEST_RESULTS

| The math device: the fixed results of commands 2, 3 and 8, command 1's parameters taken back,
| the product (16) and the transposed product (14) of a matrix and a vector, command 7's clear.
test_math:
	lea MATHP,%a0
	move.w #2,MATHCMD
	cmpi.w #39,(%a0)
	bne failed
	move.w #3,MATHCMD
	cmpi.w #19,(%a0)
	bne failed
	move.w #8,MATHCMD
	cmpi.w #0x4000,(%a0)
	bne failed
	move.w #1,MATHCMD
	move.w #7,(%a0)
	move.w #8,(%a0)
	move.w #9,(%a0)
	cmpi.w #9,(%a0)
	bne failed
	cmpi.w #8,(%a0)
	bne failed
	tst.w (%a0)
	bne failed
	lea math_cases,%a1
	moveq #1,%d2
83:	move.w (%a1)+,MATHCMD
	moveq #14,%d0
84:	move.w (%a1)+,(%a0)
	dbra %d0,84b
	moveq #5,%d0
85:	move.w (%a0),%d1
	cmp.w (%a1)+,%d1
	bne failed
	dbra %d0,85b
	dbra %d2,83b
	move.w #7,MATHCMD
	tst.w (%a0)
	bne failed
	bra passed
math_cases:
	.word 16, 0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 0, 1, 0, 2, 0, 3	| the identity, (1, 2, 3)
	.word 0, 1, 0, 2, 0, 3
	.word 14, 0, 0x4000, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0	| M[0][1] only, V0 = 0x10000
	.word 0, 0, 1, 0, 0, 0

| The data ROM: the other cars' 4 KB block sums to 12345 with its check word, and the ROM
| repeats past its 128 KB.
test_data_rom:
	lea DSKCARS,%a0
	move.w #12345,%d0
	move.w #2047,%d1
86:	sub.w (%a0)+,%d0
	dbra %d1,86b
	bne failed
	move.l DSKCARS,%d0
	cmp.l DSKCARS+0x20000,%d0
	bne failed
	bra passed

| Page 6: each of the eight latches set (a write at +0x10), read back with its inverse, then
| cleared; the two status words read 1, a word written to the second taken; the switch port's
| low byte has bits 3 and 4 set, its high byte is switch word 0's copy's.
test_page6:
	lea 0x604000,%a0
	moveq #7,%d1
87:	clr.w 0x10(%a0)
	cmpi.w #1,(%a0)
	bne failed
	tst.w 0x10(%a0)
	bne failed
	clr.w (%a0)
	tst.w (%a0)
	bne failed
	cmpi.w #1,0x10(%a0)
	bne failed
	addq.l #2,%a0
	dbra %d1,87b
	cmpi.w #1,0x608000
	bne failed
	cmpi.w #1,0x60C000
	bne failed
	clr.w 0x608000
	move.w #0x1234,0x60C000
	cmpi.w #1,0x60C000
	bne failed
	move.b 0x600001,%d0
	andi.b #0x18,%d0
	cmpi.b #0x18,%d0
	bne failed
	move.w 0x600000,%d0
	lsr.w #8,%d0
	cmp.b 0x600000,%d0
	bne failed
	bra passed

| Page A: latches 1-6 set and cleared through their pairs of offsets; switch word 1's copy
| written whole, read by bytes, its high byte written, then put back. Page B: the byte port's
| word read whole and by bytes, its high byte written; the 12-bit converter's word commanded
| with bit 15 on (the byte read gives its top four bits), a word command leaving bit 15 on and a
| byte command taking it off (the byte read gives the low byte); the 8-bit converter commanded
| by word reads what the byte command the race uses reads, the port's high byte kept.
test_pageA:
	lea pageA_latches,%a1
	moveq #5,%d1
88:	movea.l #0xA00000,%a0
	adda.w (%a1)+,%a0		| the latch
	movea.l #0xA00000,%a2
	adda.w (%a1)+,%a2		| its set and inverse
	clr.w (%a2)
	cmpi.w #1,(%a0)
	bne failed
	tst.w (%a2)
	bne failed
	clr.w (%a0)
	tst.w (%a0)
	bne failed
	cmpi.w #1,(%a2)
	bne failed
	dbra %d1,88b
	moveq #0,%d3			| mismatches: switch word 1's copy goes back first
	move.w 0xA80000,%d2
	move.w #0x1234,0xA80000
	cmpi.w #0x1234,0xA80000
	sne %d4
	or.b %d4,%d3
	cmpi.b #0x12,0xA80000
	sne %d4
	or.b %d4,%d3
	cmpi.b #0x34,0xA80001
	sne %d4
	or.b %d4,%d3
	move.b #0x56,0xA80000
	cmpi.w #0x5634,0xA80000
	sne %d4
	or.b %d4,%d3
	move.w %d2,0xA80000
	tst.b %d3
	bne failed
	move.w #0xABCD,0xB00000
	cmpi.w #0xCD,0xB00000
	bne failed
	cmpi.b #0xAB,0xB00000
	bne failed
	cmpi.b #0xCD,0xB00001
	bne failed
	move.b #0x5A,0xB00000
	cmpi.b #0x5A,0xB00000
	bne failed
	cmpi.b #0xCD,0xB00001
	bne failed
	move.w #0x00C0,0xB80000		| channel 10 into X, bit 15 on
	move.w 0xB80000,%d0
	move.w %d0,%d1
	lsr.w #8,%d1
	cmp.b 0xB80001,%d1
	bne failed
	move.w #0x0040,0xB80000
	cmp.b 0xB80001,%d1
	bne failed
	move.b #0x40,0xB80001
	cmp.b 0xB80001,%d0
	bne failed
	move.b #0x08,0xB80001		| channel 2 into W's low byte
	move.b 0xB00001,%d0
	move.w #0x5AFF,0xB00000
	move.w #0x0008,0xB80000		| the same by word
	cmp.b 0xB00001,%d0
	bne failed
	cmpi.b #0x5A,0xB00000
	bne failed
	bra passed
pageA_latches:
	.word 2, 0x12, 4, 0x14, 6, 0x16, 8, 0x18, 0xC, 0x1C, 0xE, 0x1E

| The pipeline DSP's port: latches A0-A5 and the three data words; held, a start runs nothing
| (word 8191 stays 0); in reset mode a start resets the pipeline (its results stored again).
test_adsp:
	lea ADSPPORT,%a0
	moveq #5,%d1
89:	clr.w 0x10(%a0)
	cmpi.w #1,(%a0)
	bne failed
	tst.w 0x10(%a0)
	bne failed
	clr.w (%a0)+
	dbra %d1,89b
	lea ADSPPORT,%a0
	move.w #0x1234,0x2E(%a0)
	move.w #0x5678,0x40(%a0)
	move.w #0x9ABC,0x60(%a0)
	cmpi.w #0x1234,0x2E(%a0)
	bne failed
	cmpi.w #0x5678,0x40(%a0)
	bne failed
	cmpi.w #0x9ABC,0x60(%a0)
	bne failed
	clr.w 0x0C(%a0)			| A6 = 0: held
	clr.w ADSPSTART
	move.w ADSPSTART,%d2
	clr.w 0x1C(%a0)			| running again
	tst.w %d2
	bne failed
	clr.w 0x0E(%a0)			| A7 = 0: reset mode
	clr.w ADSPSTART
	move.w ADSPSTART,%d2
	clr.w 0x1E(%a0)
	cmpi.w #0xFFFF,%d2
	bne failed
	move.w #0x3CA5,0x809000		| a byte of data RAM is its word's low byte, at either address
	cmpi.b #0xA5,0x809000
	bne failed
	cmpi.b #0xA5,0x809001
	bne failed
	tst.b 0x800001			| below data RAM: 0
	bne failed
	bra passed

| The DSP port's bank 0 keeps two words; the second host port's data register takes a word
| into its store, its address reads back a word on; page 1 has no device. The host port reads
| back its address words, control word and control halves; a long data write puts two words
| into the graphics processor's I/O registers 3 and 4, a data read gives 0 and, with bit 12 of
| the control, moves the address a word on (a long one two); the host's acknowledge takes bit
| 7 out of the control's low byte, and a later high-byte write leaves it out.
test_ports:
	lea DSP,%a1
	clr.w 0x16(%a1)
	move.w #0x0100,(%a1)
	move.w #0x1234,4(%a1)
	move.w #0xEDCB,4(%a1)
	clr.w 0x16(%a1)
	move.w #0x0100,(%a1)
	cmpi.w #0x1234,4(%a1)
	bne failed
	cmpi.w #0xEDCB,4(%a1)
	bne failed
	move.w #0x0070,SECOND
	clr.w SECOND+4
	move.w #0x5A5A,SECOND+0xC
	cmpi.w #0x0070,SECOND
	bne failed
	cmpi.w #0x0010,SECOND+4
	bne failed
	tst.w 0x100000			| no device on page 1: it reads 0 (and the board logs it)
	bne failed
	lea HOST,%a1
	move.w #0x1880,8(%a1)		| advance after writes and reads; bit 7 of the low byte
	move.w #0xC000,(%a1)
	move.w #0x0030,4(%a1)
	move.l #0x12345678,12(%a1)
	cmpi.w #0xC000,(%a1)
	bne 30f
	cmpi.w #0x0050,4(%a1)
	bne 30f
	tst.w 12(%a1)
	bne 30f
	cmpi.w #0x0060,4(%a1)
	bne 30f
	tst.l 12(%a1)
	bne 30f
	move.l (%a1),%d0		| the address's high word, then the read latch (0)
	cmpi.l #0xC0000000,%d0
	bne 30f
	cmpi.w #0x0080,4(%a1)
	bne 30f
	cmpi.w #0x1880,8(%a1)
	bne 30f
	cmpi.w #0x1800,6(%a1)
	bne 30f
	cmpi.w #0x0080,10(%a1)
	bne 30f
	jsr ack_site
	tst.w 10(%a1)
	bne 30f
	move.w #0x1800,6(%a1)
	cmpi.w #0x1800,8(%a1)
	bne 30f
	move.w #0x0800,8(%a1)		| as the frames have it
	bra passed
30:	move.w #0x0800,8(%a1)
	bra failed

| The hooks that skip routines: each replaced target leads to hook_missed, each replacement
| to hook_taken (entries 0 and 2 mark work RAM themselves); entry 3 acknowledges the host.
test_hooks:
	clr.w HOOKS_TAKEN
	clr.w HOOKS_MISSED
	clr.w 0x900E5A
	clr.w 0x900D68
	clr.w 0x900F04
	jsr hook0_target
	jsr hook2_target
	jsr hook4_target
	jsr hook6_target
	jsr hook13_target
	jsr hook14_target
	jsr ack_site
	tst.w HOOKS_MISSED
	bne failed
	cmpi.w #4,HOOKS_TAKEN
	bne failed
	cmpi.w #1,0x900E5A
	bne failed
	cmpi.w #1,0x900D68
	bne failed
	cmpi.w #1,0x900F04
	bne failed
	bra passed
hook_taken:
	addq.w #1,HOOKS_TAKEN
	rts
hook_missed:
	addq.w #1,HOOKS_MISSED
	rts
	.equ HOOKS_TAKEN, 0x900318
	.equ HOOKS_MISSED, 0x90031A

| The menu wheel into D2 and D6 (never 0) and into the long below the frame pointer; then the
| graphics program's restart, after which the host port lets it run again.
test_wheel:
	moveq #0,%d2
	moveq #-1,%d6
	jsr wheel_d2_site
	cmp.l %d2,%d6
	bne failed
	tst.l %d2
	beq failed
	link %a6,#-8
	clr.l -4(%a6)
	jsr wheel_frame_site
	move.l -4(%a6),%d0
	unlk %a6
	cmp.l %d0,%d2
	bne failed
	jsr gsp_restart_site
	move.w #0x0800,8(%a5)
	move.w #1,PALNEW		| the new program's palette image is empty
	bra passed

| An opcode the processor leaves unassigned (SUBX.B) resets it: the program starts again from the
| reset vector with the memories as they were and the graphics program made afresh; `start`
| finds the mark and records the step. Coming back here means the opcode ran.
test_reset:
	move.l #RESET_MAGIC,RESETMARK
	.word 0x9101			| subx.b %d1,%d0
	clr.l RESETMARK
	bra failed

identity:
	.word 0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000

| The scene: object header, spinning (1) or not, world x, y, z, depth bias, flags (bit 12 in
| the pipeline, bit 15 among the nearest objects, bits 8-11 the colour group). The road lies
| 250 below the camera and is drawn behind everything (bias 32767); with the camera at (0, 0, 0)
| one cube is cut by the near plane, one by the right one, the far cube shows its flat second
| model, the disabled cube and the one behind the camera draw nothing.
scene:
	.word 2, 0
	.long 0, -250, 0
	.word 32767, 0x1000		| the road
	.word 0, 1
	.long -450, -150, 2000
	.word 0, 0x9000			| the spinning cube
	.word 0, 0
	.long 700, -150, 1300
	.word 0, 0x9000			| cut by the right plane
	.word 1, 0
	.long 250, -170, 1700
	.word 0, 0x1C00			| the wedge, in outline (colour group 12)
	.word 0, 0
	.long -120, -150, 150
	.word 0, 0x9000			| cut by the near plane
	.word 3, 0
	.long 0, 180, 1800
	.word 0, 0x1000			| the sign
	.word 0, 0
	.long -900, -150, 5200
	.word 0, 0x1000			| far: the flat cube
	.word 4, 1
	.long 1400, 0, 6000
	.word 0, 0x1000			| the big cube, spinning
	.word 0, 0
	.long 0, -150, 800
	.word 0, 0x0000			| disabled
	.word 0, 0
	.long 0, -150, -800
	.word 0, 0x9000			| behind the camera
	.equ SCENE_OBJECTS, (. - scene) / 20

frame_irq:
	addq.w #1,COUNT
	addq.l #1,CLOCK
idle_irq:
	rte

| ---- call sites the board watches ------------------------------------------------------
| Type 1 hooks replace a call's target: the target leads to hook_missed, the replacement
| returns (entries 0 and 2, which mark work RAM) or leads to hook_taken.
	.org 0x021582
hook4_target:
	jmp hook_missed
	.org 0x021628
	jmp hook_taken
	.org 0x023BCC			| the simulation starts again at its next step
sim_reset_site:
	jsr leaf
	rts
	.org 0x023CC8
hook0_target:
	jmp hook_missed
	.org 0x023D0E
	rts
	.org 0x023D10
hook2_target:
	jmp hook_missed
	.org 0x023D56
	rts
	.org 0x0242EA
hook14_target:
	jmp hook_missed
	.org 0x024336
	jmp hook_taken
	.org 0x026DD2			| the host's acknowledge
ack_site:
	jsr leaf
	rts
	.org 0x026F24			| the frame post
flip_site:
	jsr 0x027C08
	jmp flipped
	.org 0x027C08
	rts
	.org 0x027D10
hook6_target:
	jmp hook_missed
	.org 0x027D50
	jmp hook_taken
	.org 0x029504
hook13_target:
	jmp hook_missed
	.org 0x0295D0
	jmp hook_taken
	.org 0x030722			| a race begins
race_start_site:
	jsr leaf
	jmp race_started
	.org 0x031B78			| the menu wheel into the long below the frame pointer
wheel_frame_site:
	jsr leaf
	rts
	.org 0x0321E8			| the menu wheel into D2 and D6
wheel_d2_site:
	jsr leaf
	rts
	.org 0x033090			| the menu wheel into D4
wheel_site:
	jsr leaf
	jmp wheel_back
	.org 0x033266			| the race is over
race_end_site:
	jsr leaf
	jmp race_ended
leaf:	rts
	.org 0x04AA4C			| the graphics program starts afresh
gsp_restart_site:
	rts
