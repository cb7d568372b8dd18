; Slave processor of the generated off-road content: selects the bank that holds its picture,
; waits for scan line 16 at 0xf802, draws the picture into the overlay through the video ports
; (transparent pair writes) and halts; each maskable interrupt from the master grows a bar at
; the bottom of the overlay, each NMI counts. The content tool writes the settings at CFG
; (bank value, bar colour).
CFG:	equ 0x1ff0
LINE:	equ 0xf802
BAR:	equ 0xe000
NMIS:	equ 0xe001

	org 0
	di
	jp start
	ds 0x38 - $
	jp frame
	ds 0x66 - $
	push af
	ld a,(NMIS)
	inc a
	ld (NMIS),a
	pop af
	retn

start:	ld sp,0xf000
	im 1
	xor a
	ld (BAR),a
	ld (NMIS),a
	ld a,(CFG)
	ld (0xc000),a
wait:	ld a,(LINE)
	cp 16
	jr nz,wait
	call draw
	ei
	halt

; B = row, C = pair column: the video address row * 128 + column.
setaddr: ld a,b
	srl a
	ld h,a
	ld a,0
	rra
	or c
	ld (0xf800),a
	ld a,h
	ld (0xf801),a
	ret

; The picture at 0x4000: column (pairs), row, width (pairs), height, then the pairs row by row.
draw:	ld ix,0x4000
	ld c,(ix+0)
	ld b,(ix+1)
	ld e,(ix+3)
	ld hl,0x4004
drow:	push hl
	call setaddr
	pop hl
	ld d,(ix+2)
dpair:	ld a,(hl)
	inc hl
	out (0x1b),a		; mode 3, transparent: first byte
	ld a,(hl)
	inc hl
	out (0x1b),a		; second byte; the address moves on
	dec d
	jr nz,dpair
	inc b
	dec e
	jr nz,drow
	ret

frame:	push af
	push bc
	push de
	push hl
	ld a,(BAR)
	cp 80
	jr c,barok
	ld b,224		; a full bar is wiped: rows 224-231 to 0
clr:	ld c,0
	call setaddr
	ld d,80
clrp:	xor a
	out (0x0e),a		; mode 6: first byte
	out (0x0d),a		; mode 5 with increment: second byte
	dec d
	jr nz,clrp
	inc b
	ld a,b
	cp 232
	jr nz,clr
	xor a
barok:	ld c,a
	inc a
	ld (BAR),a
	ld b,224
	ld e,8
brow:	call setaddr
	ld a,(CFG+1)
	out (0x0e),a
	out (0x05),a
	inc b
	dec e
	jr nz,brow
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti
