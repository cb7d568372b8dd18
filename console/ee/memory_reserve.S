// memory_reserve.S -- address ranges the executable holds from exec on, for main memory's
// views and the scratchpad. They take no space in the file; InitMemory maps over them.
        .section .eeram,"aw",@nobits
        .globl console_ee_ram_reserve
console_ee_ram_reserve:
        .skip 0x10000000
        .section .eeuncached,"aw",@nobits
        .globl console_ee_uncached_reserve
console_ee_uncached_reserve:
        .skip 0x20000000
        .section .eespr,"aw",@nobits
        .globl console_ee_spr_reserve
console_ee_spr_reserve:
        .skip 0x4000
        .section .note.GNU-stack,"",@progbits
