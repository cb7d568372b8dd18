// ram_reserve.S -- the address ranges of the board's RAM and its uncached view, held from exec
// on. They take no space in the file; MapRam maps the RAM over them.
        .section .cabram,"aw",@nobits
        .globl board_ram_reserve
board_ram_reserve:
        .skip 0x800000
        .section .cabuncached,"aw",@nobits
        .globl board_ram_uncached_reserve
board_ram_uncached_reserve:
        .skip 0x800000
        .section .note.GNU-stack,"",@progbits
