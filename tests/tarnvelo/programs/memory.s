| The board's memories seen by the program: byte orders, ignored writes, unmapped pages, the
| banked ROM window and the last bytes of each memory.
	.text
	.org 0
	.long 0xFFFFF0
	.long start
	.org 0x400
start:	move.l #0x12345678,0xFF8000
	move.w 0xFF8002,0x900000	| the long's low word
	move.w 0x000004,0x900002	| ROM word at 4: the reset vector's high half
	move.w #0xBEEF,0x000004		| ignored
	move.w 0x000004,0x900004
	move.w 0x200000,0x900006	| page 2 reads 0
	move.b 0x920000,0x900008	| math device above 0x917FFF: 0x40
	move.b 0x912000,0x900009	| below: 0
	move.b 0xFF4436,0x90000A	| NVRAM byte 1078
	move.w #3,0x0E0000		| the window shows bank 3
	move.l 0x0FFFFE,0x90000C	| its last long wraps inside the bank
	move.l 0x0E0000,0x900010	| the bank's first long
	move.l #0xCAFEF00D,0xFF4FFE	| only the NVRAM's last two bytes take it
	move.l 0xFF4FFC,0x900014
	move.l 0xFF5000,0x900018	| past the NVRAM: 0
	move.l #0x0BADF00D,0xFFFFFE	| main RAM's last word
	move.l 0xFFFFFC,0x90001C
	move.l 0x95FFFC,0x900020	| the data ROM's last long
	move.l 0x9FFFFC,0x900024	| the same through its last mirror
	move.w #0x4142,0x900FFE		| work RAM's last word the program sees
	move.l 0x900FFE,0x900028
idle:	bra.s idle

	.org 0xE0000
	.long 0x0B0B0B0B		| bank 0
	.org 0xF8000
	.long 0x33333333		| bank 3
	.org 0xFFFFC
	.long 0x3A3B3C3D
