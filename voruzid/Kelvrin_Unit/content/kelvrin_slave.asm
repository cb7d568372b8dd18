; Slave processor of the generated off-road game: selects the bank that holds its flag
; picture, waits for scan line 16 at 0xf802, and halts. On each maskable interrupt from the
; master it reads the master's mailbox from the overlay's hidden bytes (four cars: byte
; column, row, picture, shown; then a command), wipes the cars it drew last time and draws
; them where they are now with transparent pair writes, and draws the flag when the command
; asks. Each NMI counts. The content tool writes the bank value at CFG and the car pictures
; at SPRITES (four colours of eight headings, 32 bytes each).
CFG:	equ 0x1ff0
SPRITES: equ 0x1000
LINE:	equ 0xf802
NMIS:	equ 0xe001
FRAMES:	equ 0xe002
OLD:	equ 0xe010		; the cars as drawn
NEW:	equ 0xe030		; the mailbox as read
MAILBOX: equ 248 * 128 + 100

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
	ld hl,0xe000
	ld b,0x40
clr:	ld (hl),0
	inc hl
	djnz clr
	ld a,(CFG)
	ld (0xc000),a
wait:	ld a,(LINE)
	cp 16
	jr nz,wait
	ei
idle:	halt
	jr idle

; Row B, pair column C: the video address row * 128 + column.
setaddr: ld a,b
	rrca
	and 0x80
	or c
	ld (0xf800),a
	ld a,b
	srl a
	ld (0xf801),a
	ret

frame:	di			; the board does not clear the enable on taking it
	push af
	push bc
	push de
	push hl
	push ix
	ld hl,(FRAMES)
	inc hl
	ld (FRAMES),hl
	ld a,MAILBOX & 0xff	; the mailbox, through mode 3 reads with the increment
	ld (0xf800),a
	ld a,MAILBOX >> 8
	ld (0xf801),a
	ld hl,NEW
	ld b,18
mb:	in a,(0x0b)
	ld (hl),a
	inc hl
	djnz mb
	ld ix,OLD		; the old pictures wiped
	ld e,4
wipe:	ld a,(ix+3)
	or a
	call nz,erase
	inc ix
	inc ix
	inc ix
	inc ix
	dec e
	jr nz,wipe
	ld ix,NEW		; the new ones drawn
	ld e,4
show:	ld a,(ix+3)
	or a
	call nz,car
	inc ix
	inc ix
	inc ix
	inc ix
	dec e
	jr nz,show
	ld hl,NEW
	ld de,OLD
	ld bc,16
	ldir
	ld a,(NEW+16)
	or a
	call nz,flag
	pop ix
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti

; Wipes the car at IX (byte column, row): eight rows of three pairs of 0 (mode 3, increment).
erase:	push de
	ld b,(ix+1)
	ld d,8
er1:	ld a,(ix+0)
	srl a
	ld c,a
	call setaddr
	xor a
	out (0x0b),a
	out (0x0b),a
	out (0x0b),a
	out (0x0b),a
	out (0x0b),a
	out (0x0b),a
	inc b
	dec d
	jr nz,er1
	pop de
	ret

; Draws the car at IX (byte column, row, picture): eight rows of four bytes through mode 3
; transparent with the increment; an odd column starts with a transparent 0 that leaves the
; pair's first byte as it is.
car:	push de
	ld l,(ix+2)
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	ld de,SPRITES
	add hl,de
	ld b,(ix+1)
	ld d,8
cr1:	ld a,(ix+0)
	srl a
	ld c,a
	call setaddr
	ld a,(ix+0)
	rrca
	jr nc,cr2
	xor a
	out (0x1b),a
cr2:	ld a,(hl)
	inc hl
	out (0x1b),a
	ld a,(hl)
	inc hl
	out (0x1b),a
	ld a,(hl)
	inc hl
	out (0x1b),a
	ld a,(hl)
	inc hl
	out (0x1b),a
	inc b
	dec d
	jr nz,cr1
	pop de
	ret

; The flag at 0x4000: column (pairs), row, width (pairs), height, then the pairs row by row.
flag:	ld ix,0x4000
	ld c,(ix+0)
	ld b,(ix+1)
	ld e,(ix+3)
	ld hl,0x4004
frow:	push hl
	call setaddr
	pop hl
	ld d,(ix+2)
fpair:	ld a,(hl)
	inc hl
	out (0x1b),a		; mode 3, transparent: first byte
	ld a,(hl)
	inc hl
	out (0x1b),a		; second byte; the address moves on
	dec d
	jr nz,fpair
	inc b
	dec e
	jr nz,frow
	ret
