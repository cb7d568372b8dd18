| The sound-command port, two pipeline starts and a display-list trigger through host
| interface A. Results go to main RAM from 0xFF8200; 1 at 0xFF82FE when done.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	move.b #0,0x600000		| stop-all, then 20 kept behind it
	move.b #20,0x600000
	move.b 0x60C001,0xFF8200	| switch byte: bits 3 and 4 always set
	move.w #0,0x80BFFE		| start: the window then shows bank 1
	move.w 0x810000,0xFF8202
	move.w #0,0x80BFFE		| and bank 2
	move.w 0x810000,0xFF8204
	move.w #0x0800,0xC00008		| host A: auto-increment, the graphics program running
	move.w #0xFFF9,0xC00000		| the header of list 0, from its second byte
	move.w #0xFC10,0xC00004
	moveq #67,%d0
header:	move.w %d0,0xC0000C
	dbra %d0,header
	move.w #0xFFF9,0xC00000		| the trigger
	move.w #0xFC00,0xC00004
	move.w #0xFFFF,0xC0000C
	move.w #1,0xFF82FE
idle:	bra.s idle
