| An unassigned opcode resets the processor; the slice ends after the restarted program's first
| instruction.
	.text
	.org 0
	.long 0x8000
	.long start
	.org 0x400
start:	moveq #7,%d0
	addq.l #1,%d1
	trap #0
