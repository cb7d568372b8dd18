| pipeline.s -- starts the 3D pipeline over three object records and steps the simulation DSP
| through the DSP port, keeping what it read back in work RAM:
|   0x900200 data word 8191 after the start, 0x900202 and 0x900204 output words 0 and 1 of the
|   current bank, 0x900206 the simulation RAM's word 0x613E02 after the step.
	.text
	.org 0
	.long 0xFFFFF0
	.long start

	.equ RECORD, 0x809400		| data word 2560
	.equ BANKFLAG, 0x900040
	.equ HOSTADDR, 0x90016A
	.equ LISTEND, 0x90016E
	.equ DSP, 0x850000		| +0 address, +4 data, +0x16 bank

	.org 0x400
start:	move.w #0x2700,%sr
	move.w #1,BANKFLAG		| the next run writes bank 2
	move.l #0xFFF00000,HOSTADDR
	move.l #0xFFF80000,LISTEND
	lea RECORD,%a0
	| Record 1: object header 0, in the pipeline, shade bits 1, 4000 ahead of the viewer.
	clr.w (%a0)
	move.w #0x4000,2(%a0)
	move.w #0x4000,10(%a0)
	move.w #0x4000,18(%a0)
	move.l #4000,28(%a0)
	move.w #0x1100,34(%a0)
	| Record 2: not in the pipeline (its bit 0 goes).
	clr.w 50(%a0)
	move.w #0x0001,84(%a0)
	| Record 3: object header 0, in the pipeline, shade bits 3, 2000 ahead.
	clr.w 100(%a0)
	move.w #0x4000,102(%a0)
	move.w #0x4000,110(%a0)
	move.w #0x4000,118(%a0)
	move.l #2000,128(%a0)
	move.w #0x1300,134(%a0)
	| Record 4 ends the list.
	move.w #-1,150(%a0)
	clr.w 0x80BFFE			| start
	move.w 0x80BFFE,0x900200
	move.w 0x810000,0x900202
	move.w 0x810002,0x900204
	| The simulation: steering into work RAM, a step through the port, the doubled steering back.
	move.w #0x0123,0x900D46
	lea DSP,%a1
	move.w #0x61,0x16(%a1)
	move.w #0x3E08,(%a1)
	move.w #1,4(%a1)
	move.w #0x61,0x16(%a1)
	move.w #0x3E02,(%a1)
	move.w 4(%a1),0x900206
1:	bra.s 1b
