| scorvale.s -- the generated top-down racer program. The main loop idles at 0x453A and draws
| each frame; the game runs in the vertical-blank handler: attract, a minute's race round a
| winding track steered by the wheel counter and driven by the pedal counter (slow and
| scoreless on the grass), game over with ten seconds to continue (START, which the framework
| withholds when its settings allow no continues), then the score inserted into the table. A
| status row at the top shows the table's best, the race's seconds and score, and the game
| over's countdown. Attract asks for the sound board's reset, switches the tile bank, sends the
| reply and forget commands and runs the patched move at 0x173E in turn.
        .set    SWITCHES, 0xFE4001
        .set    STEER1, 0xFE6001
        .set    PEDAL1, 0xFE6005
        .set    SOUND, 0xFE8000
        .set    REPLY, 0xFEA000
        .set    BANK, 0xFEC000
        .set    WATCHDOG, 0xFE0000
        .set    PFPAL, 0xFFC000
        .set    MOPAL, 0xFFC200
        .set    TILEMAP, 0xFFE000
        .set    MOCODE, 0xFFF000
        .set    MOPOS, 0xFFF080
        .set    MOATTR, 0xFFF180
        .set    RACE1, 0xFFF24F
        .set    RACE2, 0xFFF253
        .set    STATUS1, 0xFFF29E
        .set    STATUS2, 0xFFF31E
        .set    COUNT1, 0xFFF2CF
        .set    COUNT2, 0xFFF34F
        .set    TABLEPTR, 0xFFFF3E
        .set    TABLE, 0xFFF600
        .set    TRACK, 0xFFD000         | the road's left column on each of the track's rows
        .set    FRAME, 0xFFF400
        .set    TIMER, 0xFFF404
        .set    CARX, 0xFFF408
        .set    SCROLL, 0xFFF40C
        .set    SCORE, 0xFFF410
        .set    LASTSTEER, 0xFFF414
        .set    REPLYSEEN, 0xFFF418
        .set    LASTPEDAL, 0xFFF41C
        .set    PATCHED, 0xFFF420       | what the move at 0x173E gave D0
        .set    CONTINUES, 0xFFF421     | races continued
        .set    CRASH, 0xFFF422         | frames the car still stands after a crash (word)
        .set    PASSED, 0xFFF424        | cars passed (word)
        .set    TRAFFIC, 0xFFF430       | four cars: y (lower edge), x, colour, passed (words)
        .set    RACEFRAMES, 3600
        .set    ROADW, 22               | the road's width in columns
        .set    TRACKROWS, 512          | the track's length in rows (a power of two)
        .set    STARTROW, 6             | the chequered line, just ahead of the car
        .set    OVERFRAMES, 600
        .set    LEAVEFRAMES, 40         | the game over's frames with the player out of the game

        .org    0
        .long   0x00FFFE00, start
        .rept   22
        .long   spurious
        .endr
        .long   spurious, vblank, reply, spurious, spurious, spurious, spurious, spurious
        .org    0xE0
        .long   0                       | a setting word the board clears; never code
        .org    0x100
spurious:
        rte

start:
        move.w  #0x2700, %sr
        lea     0xFFC000, %a0           | clear all RAM
        move.w  #0x0FFF, %d0
1:      clr.l   (%a0)+
        dbf     %d0, 1b
        move.l  #TABLE, TABLEPTR
        lea     TABLE+30, %a0           | a table of 15 falling scores, initials "AAA"
        move.l  #1000, %d1
        moveq   #14, %d0
2:      move.l  %d1, %d2
        move.b  %d2, 2(%a0)
        lsr.l   #8, %d2
        move.b  %d2, 1(%a0)
        lsr.l   #8, %d2
        move.b  %d2, (%a0)
        move.b  #0x06, 3(%a0)           | 1*1600 + 1*40 + 1 = 1641 = 0x0669
        move.b  #0x69, 4(%a0)
        addq.l  #5, %a0
        sub.l   #50, %d1
        dbf     %d0, 2b
        bsr     palettes
        bsr     buildtrack
        move.w  #0, BANK
        move.b  #5, RACE1               | attract
        move.b  #5, RACE2
        move.w  #160, CARX
        move.w  #0x0900, SOUND          | the sound board's echo check
        move.w  #0x4200, SOUND
        move.w  #0x2000, %sr
        bra     idle

| Palettes: colour group 0 of the playfield is the track's (grass, road, kerbs, bushes), the
| others a grey ramp (the status row's text is group 1); objects: the cars in four colours.
palettes:
        lea     PFPAL, %a0
        lea     worldcolours, %a1
        moveq   #15, %d0
2:      move.w  (%a1)+, %d2
        move.b  %d2, 2(%a0)
        lsr.w   #8, %d2
        move.b  %d2, (%a0)
        addq.l  #4, %a0
        dbf     %d0, 2b
        moveq   #16, %d0
3:      move.w  %d0, %d1
        and.w   #15, %d1
        move.w  %d1, %d2
        lsl.w   #1, %d2                 | 5-bit level 0..30
        move.w  %d2, %d3
        lsl.w   #5, %d3
        or.w    %d3, %d2
        lsl.w   #5, %d3
        or.w    %d3, %d2                | grey
        move.b  %d2, 2(%a0)
        lsr.w   #8, %d2
        move.b  %d2, (%a0)
        addq.l  #4, %a0
        addq.w  #1, %d0
        cmp.w   #128, %d0
        bne.s   3b
        lea     MOPAL, %a0
        moveq   #0, %d0
5:      move.w  %d0, %d2
        and.w   #15, %d2
        lsl.w   #1, %d2                 | 5-bit level
        move.w  %d0, %d1
        lsr.w   #4, %d1
        and.w   #3, %d1                 | group 0 red, 1 blue, 2 green, 3 yellow
        move.w  %d2, %d3
        lsl.w   #5, %d3                 | the level as green
        cmp.w   #1, %d1
        beq.s   40f                     | blue: the level as it is
        move.w  %d3, %d2
        cmp.w   #2, %d1
        beq.s   40f
        lsl.w   #5, %d2                 | red
        cmp.w   #3, %d1
        bne.s   40f
        or.w    %d3, %d2                | and green: yellow
40:     or.w    #0x8000, %d2
        move.b  %d2, 2(%a0)
        lsr.w   #8, %d2
        move.b  %d2, (%a0)
        addq.l  #4, %a0
        addq.w  #1, %d0
        cmp.w   #128, %d0
        bne.s   5b
        rts
| Pens 0-15 of the track: black, three greens of grass, a verge, three greys of road, kerb red,
| white, three greens of bushes, the chequers' black, a trunk brown and yellow.
worldcolours:
        .word   0x0000, 0x0922, 0x0DA3, 0x1E25, 0x3D66, 0x2D6C, 0x35AE, 0x2109
        .word   0x68C5, 0x7BDE, 0x04C2, 0x0D63, 0x2204, 0x0842, 0x28C2, 0x7344

| The track: the road's left column on each of its rows, laid from a list of bends (rows, a
| step of -1, 0 or 1 columns, taken every n rows). The list comes back to column 10, where it
| starts, so the track joins up.
buildtrack:
        lea     TRACK, %a0
        lea     bends, %a1
        moveq   #10, %d1
60:     moveq   #0, %d0
        move.b  (%a1)+, %d0             | rows (0 ends the list)
        beq.s   63f
        move.b  (%a1)+, %d2
        ext.w   %d2
        move.b  (%a1)+, %d3
        moveq   #0, %d4
        subq.w  #1, %d0
61:     move.b  %d1, (%a0)+
        addq.b  #1, %d4
        cmp.b   %d3, %d4
        bne.s   62f
        moveq   #0, %d4
        add.w   %d2, %d1
62:     dbf     %d0, 61b
        bra.s   60b
63:     rts
bends:
        .byte   48, 0, 1,  16, 1, 2,  24, 0, 1,  32, -1, 2,  16, 0, 1,  12, 1, 2
        .byte   12, -1, 2,  24, 1, 3,  24, 0, 1,  8, 1, 1,  30, 0, 1,  27, -1, 3
        .byte   16, 0, 1,  14, -1, 2,  20, 1, 2,  20, 0, 1,  12, 1, 2,  12, -1, 1
        .byte   20, 0, 1,  24, 1, 2,  36, -1, 3,  8, 1, 2,  57, 0, 1,  0
| Bushes beside the road: for each of 64 rows, how many columns clear of the road (0 none).
bushes:
        .byte   0, 3, 0, 0, 7, 0, 1, 0, 0, 0, 5, 0, 0, 2, 0, 0
        .byte   9, 0, 0, 0, 4, 0, 0, 6, 0, 0, 1, 0, 0, 0, 8, 0
        .byte   0, 2, 0, 0, 0, 5, 0, 0, 3, 0, 0, 0, 7, 0, 0, 1
        .byte   0, 0, 6, 0, 0, 0, 2, 0, 0, 9, 0, 0, 4, 0, 0, 0
        .even

| Level 2: the sound board's reply.
reply:
        move.b  REPLY, REPLYSEEN
        rte

| Level 1: one game frame.
vblank:
        movem.l %d0-%d7/%a0-%a2, -(%sp)
        move.w  #0, WATCHDOG
        addq.l  #1, FRAME
        move.b  RACE1, %d0
        cmp.b   #16, %d0
        beq     racing
        cmp.b   #30, %d0
        beq     gameover
| Attract: the board's other paths in turn, then wait for player 1's button.
        bsr     attractsteps
        addq.w  #2, SCROLL              | the track runs by under the title
        btst    #4, SWITCHES
        bne     vbend
        clr.l   SCORE
        clr.b   CONTINUES
race:   move.w  #0, BANK
        move.b  #16, RACE1
        move.b  #16, RACE2
        move.w  #0x0001, STATUS1
        move.b  #0, COUNT1
        move.l  #RACEFRAMES, TIMER
        move.w  #160, CARX
        clr.w   SCROLL                  | from the start line
        bsr     traffic0
        move.w  #0x0C00, SOUND          | race music
        bra     vbend

racing:
        move.w  SCROLL, %d7             | the road's position before this frame
        move.b  STEER1, %d0             | the wheel: the counter's change steers
        move.b  LASTSTEER, %d1
        move.b  %d0, LASTSTEER
        sub.b   %d1, %d0
        ext.w   %d0
        move.w  %d0, %d1
        add.w   %d0, %d0
        add.w   %d1, %d0                | three pixels a step
        add.w   %d0, CARX
        cmp.w   #8, CARX
        bge.s   6f
        move.w  #8, CARX
6:      cmp.w   #312, CARX
        ble.s   7f
        move.w  #312, CARX
7:      move.b  PEDAL1, %d0             | the pedal: a held pedal keeps the counter steady
        move.b  LASTPEDAL, %d1
        move.b  %d0, LASTPEDAL
        cmp.b   %d1, %d0
        bcs.s   8f                      | falling: coasting
        bsr     onroad
        tst.w   %d0
        beq.s   54f
        addq.l  #3, SCORE
        addq.w  #4, SCROLL
        bra.s   9f
54:     move.l  FRAME, %d0              | on the grass: slow, no score, a rumble
        and.w   #15, %d0
        bne.s   8f
        move.w  #0x2200, SOUND
8:      addq.w  #1, SCROLL
9:      move.w  SCROLL, %d0             | a lap: past the track's last row into its first
        lsr.w   #3, %d0
        and.w   #TRACKROWS-1, %d0
        move.w  %d7, %d1
        lsr.w   #3, %d1
        and.w   #TRACKROWS-1, %d1
        cmp.w   %d1, %d0
        bcc.s   55f
        add.l   #500, SCORE
        move.w  #0x2000, SOUND          | the lap chime
55:     bsr     trafficstep
        move.l  FRAME, %d0
        and.w   #63, %d0
        bne.s   10f
        move.w  #0x2800, SOUND          | engine tone
10:     subq.l  #1, TIMER
        bne     vbend
        move.w  #0x1200, SOUND          | ends the race music (pairs with 0x0C)
        move.b  #30, RACE1
        move.b  #30, RACE2
        move.w  #0x8000, STATUS1
        move.l  #OVERFRAMES, TIMER
        bra     vbend

| Game over: START within the countdown continues with the score so far; when it runs out the
| score goes into the table. The player leaves the game while the countdown shows its last 0,
| so that by its end the board's idle count (36 frames without a button) has let the
| framework take the game as over, and START in the attract that follows begins a race at once
| rather than meeting the "must wait" pause menu. In those last frames START continues nothing.
gameover:
        cmp.l   #LEAVEFRAMES, TIMER
        bls.s   21f
        btst    #4, SWITCHES
        bne.s   21f
        addq.b  #1, CONTINUES
        bra     race
21:     cmp.l   #LEAVEFRAMES, TIMER
        bne.s   67f
        clr.w   STATUS1
67:     subq.l  #1, TIMER
        bne     vbend
        bsr     enter
        move.b  #5, RACE1
        move.b  #5, RACE2
        clr.w   STATUS1
        move.w  #0x1400, SOUND          | attract music, ended at once by its pair
        move.w  #0x1800, SOUND
        bra     vbend

| Inserts SCORE*2 with initials "CAR" into the table when it beats an entry.
enter:
        move.l  TABLEPTR, %a0
        lea     30(%a0), %a0
        move.l  SCORE, %d3
        add.l   %d3, %d3
        moveq   #14, %d0
11:     moveq   #0, %d1
        move.b  (%a0), %d1
        lsl.l   #8, %d1
        move.b  1(%a0), %d1
        lsl.l   #8, %d1
        move.b  2(%a0), %d1
        cmp.l   %d1, %d3
        bhi.s   12f
        addq.l  #5, %a0
        dbf     %d0, 11b
        rts
12:     move.w  %d0, %d2                | shift the rest down by one entry
        mulu    #5, %d2
        lea     (%a0,%d2.w), %a1
        subq.w  #1, %d2
        bmi.s   14f
13:     move.b  -1(%a1), 4(%a1)
        subq.l  #1, %a1
        dbf     %d2, 13b
14:     move.b  %d3, 2(%a0)
        lsr.l   #8, %d3
        move.b  %d3, 1(%a0)
        lsr.l   #8, %d3
        move.b  %d3, (%a0)
        move.b  #0x12, 3(%a0)           | "CAR": 3*1600 + 1*40 + 18 = 4858 = 0x12FA
        move.b  #0xFA, 4(%a0)
        rts

| The frame's end: the saved D0 becomes 1, which lets the main loop out of its wait to draw
| the picture. Drawing takes longer than the blank has left, so the main loop draws in the next
| frame's display, done well before that frame's picture is taken at its blank.
vbend:  move.l  #1, (%sp)
        movem.l (%sp)+, %d0-%d7/%a0-%a2
        rte

| The picture: a status row with the table's best score at the top, below it the track
| scrolling down; the car sits near the bottom.
draw:
        move.l  TABLEPTR, %a1           | the best score, five digits from column 1
        moveq   #0, %d1
        move.b  30(%a1), %d1
        lsl.l   #8, %d1
        move.b  31(%a1), %d1
        lsl.l   #8, %d1
        move.b  32(%a1), %d1
        cmp.l   #99999, %d1
        bls.s   18f
        move.l  #99999, %d1
18:     move.w  #0x203A, TILEMAP        | every cell is written with its final value, so the
        lea     TILEMAP+12, %a0         | row never shows a half-drawn number
        moveq   #4, %d0
        bsr     digits
        lea     TILEMAP+12, %a0
        moveq   #35, %d0
20:     move.w  #0x203A, (%a0)+
        dbf     %d0, 20b
        move.b  RACE1, %d0              | racing: the seconds and the score
        cmp.b   #16, %d0
        beq.s   22f
        cmp.b   #30, %d0
        beq.s   68f
        move.w  #0x3000, TILEMAP+82     | attract: the tile bank's mark, map code 0x1000,
        move.l  FRAME, %d1              | at the row's end; PRESS START, blinking
        btst    #5, %d1
        bne     23f
        lea     starttext, %a1
        lea     TILEMAP+32, %a0
        bsr     text
        bra     23f
68:     lea     gameovertext, %a1       | game over: its countdown
        lea     TILEMAP+60, %a0
        bsr     text
        move.l  TIMER, %d1
        divu    #60, %d1
        and.l   #0xFFFF, %d1
        lea     TILEMAP+82, %a0
        moveq   #0, %d0
        bsr     digits
22:     lea     timetext, %a1
        lea     TILEMAP+16, %a0
        bsr     text
        move.l  TIMER, %d1
        divu    #60, %d1
        and.l   #0xFFFF, %d1
        cmp.b   #16, RACE1
        beq.s   24f
        moveq   #0, %d1
24:     lea     TILEMAP+30, %a0
        moveq   #1, %d0
        bsr     digits
        lea     scoretext, %a1
        lea     TILEMAP+36, %a0
        bsr     text
        move.l  SCORE, %d1
        cmp.l   #99999, %d1
        bls.s   25f
        move.l  #99999, %d1
25:     lea     TILEMAP+58, %a0
        moveq   #4, %d0
        bsr     digits
23:
        lea     TILEMAP+128, %a0        | the track, rows 1-29 from the top
        move.w  SCROLL, %d5
        lsr.w   #3, %d5
        add.w   #28, %d5                | the track's row shown at the top
        lea     TRACK, %a1
        moveq   #28, %d0
15:     and.w   #TRACKROWS-1, %d5
        moveq   #0, %d3
        move.b  (%a1,%d5.w), %d3        | the road's left column
        move.w  %d5, %d4
        addq.w  #1, %d4
        and.w   #TRACKROWS-1, %d4
        moveq   #0, %d6
        move.b  (%a1,%d4.w), %d6
        sub.w   %d3, %d6                | its step to the row above: -1, 0 or 1
        moveq   #0, %d2                 | grass, in two patterns by row
        btst    #0, %d5
        beq.s   16f
        moveq   #19, %d2
16:     moveq   #41, %d1
64:     move.w  %d2, (%a0)+
        dbf     %d1, 64b
        lea     -84(%a0), %a0
        lea     bushes, %a2             | a bush each side where the table says
        move.w  %d5, %d4
        and.w   #63, %d4
        moveq   #0, %d1
        move.b  (%a2,%d4.w), %d1
        beq.s   65f
        move.w  %d3, %d2
        sub.w   %d1, %d2
        subq.w  #1, %d2
        bmi.s   65f
        add.w   %d2, %d2
        move.w  #18, (%a0,%d2.w)
65:     add.w   #29, %d4
        and.w   #63, %d4
        moveq   #0, %d1
        move.b  (%a2,%d4.w), %d1
        beq.s   66f
        add.w   %d3, %d1
        add.w   #ROADW, %d1
        cmp.w   #41, %d1
        bgt.s   66f
        add.w   %d1, %d1
        move.w  #18, (%a0,%d1.w)
66:     move.w  %d3, %d2                | the road
        add.w   %d2, %d2
        lea     (%a0,%d2.w), %a2
        moveq   #1, %d1
        cmp.w   #STARTROW, %d5
        bne.s   17f
        moveq   #17, %d1                | the start line's chequers
17:     moveq   #ROADW-1, %d2
18:     move.w  %d1, (%a2)+
        dbf     %d2, 18b
        move.w  %d5, %d2                | the centre line's dashes
        and.w   #7, %d2
        cmp.w   #4, %d2
        bge.s   19f
        move.w  #2, -ROADW-ROADW+22(%a2)
19:     moveq   #0, %d2                 | the kerbs, red and white by row; A2 is at column
        btst    #0, %d5                 | left + width
        beq.s   20f
        moveq   #8, %d2
20:     tst.w   %d6
        bmi.s   57f
        bne.s   56f
        moveq   #3, %d1                 | straight on
        add.w   %d2, %d1
        move.w  %d1, -ROADW-ROADW(%a2)
        moveq   #4, %d1
        add.w   %d2, %d1
        move.w  %d1, -2(%a2)
        bra.s   58f
56:     moveq   #5, %d1                 | bending right: the edges cross columns left and
        add.w   %d2, %d1                | left + width
        move.w  %d1, -ROADW-ROADW(%a2)
        moveq   #7, %d1
        add.w   %d2, %d1
        move.w  %d1, (%a2)
        bra.s   58f
57:     moveq   #6, %d1                 | bending left: columns left - 1 and left + width - 1
        add.w   %d2, %d1
        move.w  %d1, -ROADW-ROADW-2(%a2)
        moveq   #8, %d1
        add.w   %d2, %d1
        move.w  %d1, -2(%a2)
58:     lea     128(%a0), %a0
        subq.w  #1, %d5
        dbf     %d0, 15b
        lea     MOCODE, %a0             | the car: objects 0 and 1, two tiles high
        move.w  #3, (%a0)
        move.w  #5, 4(%a0)
        lea     MOPOS, %a0
        move.w  #0x9381, (%a0)          | lower edge 216, two tiles
        move.w  #0x9381, 4(%a0)
        move.w  CARX, %d0
        lsl.w   #7, %d0
        or.w    #0x0008, %d0
        lea     MOATTR, %a0
        move.w  %d0, (%a0)
        add.w   #16 << 7, %d0
        move.w  %d0, 4(%a0)
        bra     drawtraffic

| The other cars at the race's start, one a lane, spaced up the road above the screen: lower
| edge, column from the road's left edge, colour, passed.
traffic0:
        lea     TRAFFIC, %a0
        lea     trafficstart, %a1
        moveq   #15, %d0
42:     move.w  (%a1)+, (%a0)+
        dbf     %d0, 42b
        clr.w   CRASH
        clr.w   PASSED
        rts
trafficstart:
        .word   -20, 50, 1, 0, -90, 138, 2, 0, -160, 94, 3, 0, -230, 6, 1, 0

| The other cars drive at 2 pixels a frame: on the screen they move by the road's step less
| that. One that leaves below comes back above in the next lane; one left behind by a slower
| car comes back below. Passing one scores 50; running into one plays the crash, puts the other
| car back above the screen, and everything waits for 40 frames.
trafficstep:
        move.w  SCROLL, %d6
        sub.w   %d7, %d6                | the road's step this frame
        tst.w   CRASH
        beq.s   43f
        subq.w  #1, CRASH               | after a crash everything waits
        move.w  %d7, SCROLL
        rts
43:     subq.w  #2, %d6
        lea     TRAFFIC, %a0
        moveq   #3, %d0
44:     add.w   %d6, (%a0)
        cmp.w   #260, (%a0)
        ble.s   45f
        sub.w   #300, (%a0)             | gone below: back above, in the next lane
        add.w   #44, 2(%a0)
        cmp.w   #138, 2(%a0)
        ble.s   46f
        move.w  #6, 2(%a0)
46:     clr.w   6(%a0)
        bra.s   48f
45:     cmp.w   #-60, (%a0)
        bge.s   47f
        add.w   #300, (%a0)             | left behind: back below
        move.w  #1, 6(%a0)
47:     cmp.w   #232, (%a0)             | passed
        ble.s   49f
        tst.w   6(%a0)
        bne.s   49f
        move.w  #1, 6(%a0)
        add.l   #50, SCORE
        addq.w  #1, PASSED
        move.w  #0x3000, SOUND          | the passing tone
49:     move.w  (%a0), %d1              | a crash: both ways within the cars' size
        sub.w   #216, %d1
        bpl.s   50f
        neg.w   %d1
50:     cmp.w   #14, %d1
        bge.s   48f
        move.w  (%a0), %d1
        bsr     roadleft
        add.w   2(%a0), %d1
        sub.w   CARX, %d1
        bpl.s   51f
        neg.w   %d1
51:     cmp.w   #28, %d1
        bge.s   48f
        move.w  #40, CRASH
        move.w  #-40, (%a0)             | the other car drives off ahead
        clr.w   6(%a0)
        move.w  #0x2D00, SOUND          | the crash
48:     addq.l  #8, %a0
        dbf     %d0, 44b
        rts

| Objects 2-9: the other cars, two halves each, while a race or its game over shows and the car
| is clear of the status row; off the screen otherwise.
drawtraffic:
        lea     TRAFFIC, %a1
        lea     MOCODE+8, %a0
        moveq   #3, %d0
52:     move.w  #3, (%a0)
        move.w  #5, 4(%a0)
        move.w  (%a1), %d1              | the lower edge
        not.w   %d1
        and.w   #0x1FF, %d1
        lsl.w   #7, %d1
        or.w    #1, %d1                 | two tiles high
        move.w  %d1, MOPOS-MOCODE(%a0)
        move.w  %d1, MOPOS-MOCODE+4(%a0)
        move.w  (%a1), %d1              | the lane's column on the road's row there
        bsr     roadleft
        add.w   2(%a1), %d1
        cmp.w   #24, (%a1)              | not over the status row: shown once below it
        blt.s   69f
        move.b  RACE1, %d2
        cmp.b   #16, %d2
        beq.s   53f
        cmp.b   #30, %d2
        beq.s   53f
69:     move.w  #400, %d1               | attract: off the screen
53:     lsl.w   #7, %d1
        or.w    4(%a1), %d1             | the colour group
        or.w    #0x0008, %d1
        move.w  %d1, MOATTR-MOCODE(%a0)
        add.w   #16 << 7, %d1
        move.w  %d1, MOATTR-MOCODE+4(%a0)
        addq.l  #8, %a0
        addq.l  #8, %a1
        dbf     %d0, 52b
        rts

| D1: the road's left pixel on the row of a car whose lower edge is at D1 (D2, A2 used).
roadleft:
        subq.w  #8, %d1                 | the car's middle
        asr.w   #3, %d1
        neg.w   %d1
        add.w   #29, %d1
        move.w  SCROLL, %d2
        lsr.w   #3, %d2
        add.w   %d2, %d1
        and.w   #TRACKROWS-1, %d1
        lea     TRACK, %a2
        moveq   #0, %d2
        move.b  (%a2,%d1.w), %d2
        lsl.w   #3, %d2
        move.w  %d2, %d1
        rts

| D0 = 1 while the middle of the player's car is on the road, else 0 (D1, D2, A2 used).
onroad:
        move.w  #216, %d1
        bsr     roadleft
        move.w  CARX, %d2
        add.w   #16, %d2
        moveq   #0, %d0
        cmp.w   %d1, %d2
        blt.s   59f
        add.w   #ROADW*8, %d1
        cmp.w   %d1, %d2
        bge.s   59f
        moveq   #1, %d0
59:     rts

| D0 + 1 digits of D1 (below 65536 x 10) as tiles ending before A0.
digits:
26:     divu    #10, %d1                | remainder in the high word
        swap    %d1
        move.w  %d1, %d2
        add.w   #0x2030, %d2            | the digit tiles, in colour group 1
        move.w  %d2, -(%a0)
        clr.w   %d1
        swap    %d1
        dbf     %d0, 26b
        rts

| The letters at A1 (0 ends them) as tiles from A0; a space is the blank.
text:
        moveq   #0, %d2
        move.b  (%a1)+, %d2
        beq.s   28f
        cmp.b   #0x20, %d2
        bne.s   27f
        moveq   #0x3A, %d2
27:     or.w    #0x2000, %d2            | colour group 1
        move.w  %d2, (%a0)+
        bra.s   text
28:     rts

timetext:
        .asciz  "TIME"
scoretext:
        .asciz  "SCORE"
gameovertext:
        .asciz  "GAME OVER"
starttext:
        .asciz  "PRESS START"
        .even

| One of the board's other paths each 32 frames of attract: the sound board's reset reply,
| tile bank 1 and back, the reply commands 3-7, the forget commands 26, 28 and 30, and the
| move that ends at 0x1740.
attractsteps:
        move.l  FRAME, %d0
        cmp.l   #512, %d0               | from the ninth second on
        bcs     32f
        and.w   #31, %d0
        bne     32f
        move.l  FRAME, %d0
        lsr.l   #5, %d0
        and.w   #7, %d0
        add.w   %d0, %d0
        move.w  29f(%pc,%d0.w), %d0
        jmp     29f(%pc,%d0.w)
29:     .word   30f-29b, 31f-29b, 33f-29b, 34f-29b, 35f-29b, 36f-29b, 37f-29b, 38f-29b
30:     move.b  #0, 0xFC0000            | the sound board's reset, replied on level 2
        rts
31:     move.w  #1, BANK
        rts
33:     move.w  #0, BANK
        rts
34:     move.w  #0x0300, SOUND
        move.w  #0x0400, SOUND
        move.w  #0x0500, SOUND
        rts
35:     move.w  #0x0600, SOUND
        move.w  #0x0700, SOUND
        rts
36:     move.w  #0x1A00, SOUND
        move.w  #0x1C00, SOUND
        move.w  #0x1E00, SOUND
        rts
37:     lea     patchsource, %a0
        bsr     patched
        move.b  %d0, PATCHED
38:
32:     rts
patchsource:
        .byte   0x55, 0

        .org    0x173E
| The board's core hands D0 0xE0 from the MOVE.B whose source ends at 0x1740.
patched:
        move.b  (%a0), %d0
        rts

        .org    0x4534
idle:
        moveq   #0, %d0
        nop
8:      tst.w   %d0
        beq.s   8b                      | 0x453A: the idle loop the core ends slices on
9:      btst    #6, SWITCHES            | the picture is taken at the blank's end: draw
        bne.s   9b                      | from the display's start, never across it
        bsr     draw
        bra.s   idle
