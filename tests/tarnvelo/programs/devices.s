| The small devices: converters, the DSP port, the switch port and latches, the sound port.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	move.b #0x4D,0xB80001		| W from channel 7, X from channel 10, bit 15 clear
	move.w 0xB00000,0x900000
	move.w 0xB80000,0x900002
	move.b 0xB80001,0x900004	| X's low byte
	move.b #0xC8,0xB80001		| bit 15 set: the byte read gives X's top four bits
	move.b 0xB80001,0x900005
	move.w #0xFFFE,0x850000		| DSP port: address 0xFFFE, bank 0x60
	move.w #0x60,0x850016
	move.w #0x1234,0x850004
	move.w 0x850000,0x900006
	move.w 0x850016,0x900008
	move.w 0x600000,0x90000A	| switch word 0
	move.b 0x600001,0x90000C
	move.w #0,0x604012		| latch 1 set
	move.w 0x604002,0x90000E
	move.w 0x604012,0x900010
	lea 0x840000,%a0		| sound port
	move.w #0x9005,(%a0)
	move.w #0xA005,(%a0)
	move.w #0x0440,(%a0)
	move.w #0xB076,(%a0)
	move.w #0x9020,(%a0)
	move.w #0x8040,(%a0)
idle:	bra.s idle
