| Subroutine calls through the absolute-long and PC-relative JSR forms ask the hook where to go.
	.text
	.org 0
	.long 0x8000
	.long start
	.org 0x400
start:	jsr 0x21582			| absolute long
	lea 0x21582,%a0
	jsr (%a0)			| address register: no hook
	jsr (near,%pc)			| PC-relative
idle:	bra.s idle
near:	moveq #3,%d1
	rts

	.org 0x21582
	moveq #1,%d1
	rts
	.org 0x21628
	moveq #2,%d1
	rts
