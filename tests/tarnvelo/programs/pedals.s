| Samples the pedal and steering converters over and over, one set per pass.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	lea 0xB80001,%a0
loop:	move.b #0x08,(%a0)		| 8-bit input 0: gas (channel 2)
	move.w 0xB00000,0x900020
	move.b #0x09,(%a0)		| input 1: brake (channel 3)
	move.w 0xB00000,0x900022
	move.b #0x50,(%a0)		| 12-bit input 1: clutch (channel 11)
	move.w 0xB80000,0x900024
	move.b #0x0D,(%a0)		| 8-bit input 5: steering (channel 7)
	move.w 0xB00000,0x900026
	bra.s loop
