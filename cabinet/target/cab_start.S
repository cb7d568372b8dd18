# cab_start.S -- the board's image: the header, the vector stubs, the boot (steps 1-8 and 10),
# the boot-time panic loop, the cache and TLB routines, the common exception entry and
# CabFatal. Little-endian MIPS III, o32 with FPXX code (right with Status FR set).
#
# Until the boot runs from RAM it may run from the boot ROM or the flash copy, so everything
# before ram_cached calls and jumps PC-relative only (bal, b).
// The kernel's routines this file calls or defines, by their C++ names.
#define CabLampBlink _Z12CabLampBlinkjj
#define CabBootSteps _Z12CabBootStepsv
#define CabKernelStart _Z14CabKernelStartv
#define CabFatal _Z8CabFatalPKc
#define CabFatalRecord _Z14CabFatalRecordPKc

        .module fp=xx
        .set    noreorder
        .set    mips3
        .set    noat

# CP0 registers.
#define C0_INDEX 0
#define C0_ENTRYLO0 2
#define C0_ENTRYLO1 3
#define C0_CONTEXT 4
#define C0_PAGEMASK 5
#define C0_BADVADDR 8
#define C0_COUNT 9
#define C0_ENTRYHI 10
#define C0_STATUS 12
#define C0_CAUSE 13
#define C0_EPC 14
#define C0_PRID 15
#define C0_CONFIG 16
#define C0_LLADDR 17
#define C0_XCONTEXT 20
#define C0_TAGLO 28
#define C0_TAGHI 29
#define C0_ERROREPC 30

#define SR_BOOT 0xF4010080
#define SR_FR 0x04000000
#define LAMPS 0xB7900000
#define WATCHDOG 0xB7100000
#define BOARD_RESET 0xB7F00000
#define DEV_RESET 0xB600003C
#define FLASH 0xB0400000
#define LOAD_LIMIT 0x00800000

# Cache operations: (operation << 2) | cache (0 instruction, 1 data).
#define INDEX_INVALIDATE_I 0x00
#define INDEX_WB_INVALIDATE_D 0x01
#define INDEX_STORE_TAG_I 0x08
#define INDEX_STORE_TAG_D 0x09
#define HIT_INVALIDATE_I 0x10
#define FILL_I 0x14

# The exception frame (CabExceptionFrame).
#define FRAME 0x2F8
#define F_GPR(n) (8 * (n))
#define F_STATUS 0x100
#define F_LO 0x108
#define F_HI 0x110
#define F_BADVADDR 0x118
#define F_CAUSE 0x120
#define F_EPC_COPY 0x128
#define F_FPR(n) (0x130 + 8 * (n))
#define F_FCSR 0x230
#define F_EPC 0x298
#define F_ERROREPC 0x2F0

#define CRASH_REGS 0x80000474
#define CRASH_SP 0x80000458
#define CRASH_SP_COPY 0x80000464

# Four cycles after a CP0 write before what depends on it.
#define HAZARD nop; nop; nop; nop

# ---- the header: the same bytes are the TLB-refill vector's slot ----
        .section .cabheader, "ax"
        .globl  _start
_start:
        b       boot_entry                      # 0x00
        nop                                     # 0x04
        .word   0xFEEDFACE                      # 0x08
        .word   _loaded_end - 0x80000000        # 0x0C: the loaded size
        .word   0, 0, 0, 0                      # 0x10-0x1C: the debug stub's words
        .word   cab_handler_table               # 0x20
        .word   0x807FFFFC                      # 0x24: stack top
        .word   boot_entry                      # 0x28
        .word   cab_exc_entry                   # 0x2C
        .word   0, 0, 0, 0                      # 0x30-0x3F
        .byte   0, 0                            # 0x40: two zero bytes, then the notice
        .asciz  "Arcade image: built from its own sources, for its own board"
        .balign 0x80, 0

# ---- the vector stubs: the panic loop with k0 = n until the boot installs the template ----
        .section .cabvectors, "ax"
        .macro  STUB n
        j       cab_panic
        addiu   $k0, $zero, \n
        .endm
        STUB    1                               # 0x080
template:                                       # 0x088: the pair the boot copies
        j       cab_exc_entry
        addiu   $k0, $zero, 1
        .balign 0x80, 0
        STUB    2                               # 0x100
        .balign 0x80, 0
        STUB    3                               # 0x180
        .balign 0x80, 0
        STUB    4                               # 0x200
        .balign 0x80, 0
        STUB    5                               # 0x280
        .balign 0x80, 0
        STUB    6                               # 0x300
        .balign 0x80, 0
        STUB    7                               # 0x380
        .balign 0x80, 0

# ---- boot ----
        .section .cabboot, "ax"
        .globl  boot_entry
        .ent    boot_entry
boot_entry:
        # 1. On from the uncached alias of the running address; $s7 its 64 KB page.
        bal     1f
        nop
1:      lui     $t0, 0x2000
        or      $t0, $ra, $t0
        addiu   $t0, $t0, 2f - 1b
        jr      $t0
        nop
2:      lui     $t1, 0xFFFF
        and     $s7, $t0, $t1
        # 2. The processor's state.
        li      $t0, SR_BOOT
        mtc0    $t0, $C0_STATUS
        mtc0    $zero, $C0_COUNT
        mtc0    $zero, $C0_CAUSE
        li      $t0, 0x33
        mtc0    $t0, $C0_CONFIG
        HAZARD
        li      $t0, 0x01000E00
        ctc1    $t0, $31
        bal     boot_delay
        li      $a0, 0x80
        # 3. The path by the running address's top byte.
        srl     $t0, $s7, 24
        li      $t1, 0xA0
        beq     $t0, $t1, ram_start
        li      $t1, 0xB0
        beq     $t0, $t1, flash_start
        nop

        # 4. Cold start from the boot ROM.
        li      $t0, 0xB4000068
        li      $t1, 0x60
        sw      $t1, 0($t0)
        bal     boot_delay
        li      $a0, 0x14
        bal     3f
        nop
3:      addiu   $t2, $ra, sysctl_table - 3b
        li      $t3, 0xAC000000
4:      lw      $t4, 0($t2)                     # offset; the table ends at ~0
        lw      $t5, 4($t2)
        addiu   $t6, $t4, 1
        beqz    $t6, 5f
        addu    $t6, $t3, $t4
        sw      $t5, 0($t6)
        b       4b
        addiu   $t2, $t2, 8
5:      li      $t0, LAMPS
        li      $t1, 7
        sw      $t1, 0($t0)
        li      $t1, 0x30D
        sw      $t1, 0x448($t3)
        li      $t1, 0x50
        sw      $t1, 0x44C($t3)
        li      $a0, 100000
        bal     boot_delay
        nop
        li      $a1, 100000                     # CabLampBlink's default wait
        bal     boot_blink
        li      $a0, 4
        li      $t0, BOARD_RESET
        sw      $zero, 0($t0)
        bal     boot_delay
        li      $a0, 1000
        li      $t0, BOARD_RESET
        li      $t1, 0x31
        sw      $t1, 0($t0)

        # 5. Flash start: the loader into RAM, run there, then the image's first bytes over it.
flash_start:
        li      $t0, WATCHDOG
        sw      $zero, 0($t0)
        li      $t0, LAMPS
        li      $t1, 7
        sw      $t1, 0($t0)
        li      $a1, 100000                     # CabLampBlink's default wait
        bal     boot_blink
        li      $a0, 4
        bal     cache_init_pic
        nop
        bal     6f
        nop
6:      addiu   $t0, $ra, loader - 6b           # the loader's words
        addiu   $t1, $ra, loader_end - 6b
        lui     $t2, 0xA000
7:      lw      $t3, 0($t0)
        addiu   $t0, $t0, 4
        sw      $t3, 0($t2)
        bne     $t0, $t1, 7b
        addiu   $t2, $t2, 4
        bal     boot_delay
        li      $a0, 0x14
        lui     $t9, 0x8000
        jalr    $t9
        nop
        # The image's first L bytes (L the loader's length) over the loader.
        li      $t0, FLASH
        # Not one li: the length is not known on the assembler's first pass, and li would be
        # given the 16-bit form, losing FLASH.
        addiu   $t1, $t0, loader_end - loader
        lui     $t2, 0xA000
8:      lw      $t3, 0($t0)
        addiu   $t0, $t0, 4
        sw      $t3, 0($t2)
        bne     $t0, $t1, 8b
        addiu   $t2, $t2, 4
        lui     $t0, 0x8000
        .set    push
        .set    mips3
        cache   HIT_INVALIDATE_I, 0x00($t0)
        cache   HIT_INVALIDATE_I, 0x20($t0)
        cache   HIT_INVALIDATE_I, 0x40($t0)
        cache   HIT_INVALIDATE_I, 0x60($t0)
        cache   HIT_INVALIDATE_I, 0x80($t0)
        cache   HIT_INVALIDATE_I, 0xA0($t0)
        .set    pop
        bal     boot_delay
        li      $a0, 0x14
        lui     $t0, 0xA000
        jr      $t0                             # the header's branch, now in RAM: step 1 again
        nop

        # 7. RAM start.
ram_start:
        li      $t0, DEV_RESET
        sw      $zero, 0($t0)
        li      $t0, LAMPS
        li      $t1, 7
        sw      $t1, 0($t0)
        bal     tlb_init_pic
        nop
        bal     cache_init_pic
        nop
        # The stubs: every slot's first word the template's jump, 0x004 its delay slot.
        lui     $t0, 0xA000
        lw      $t1, 0x88($t0)
        lw      $t2, 0x8C($t0)
        li      $t3, 0xA0000400
9:      sw      $t1, 0($t0)
        addiu   $t0, $t0, 0x80
        bne     $t0, $t3, 9b
        nop
        lui     $t0, 0xA000
        sw      $t2, 4($t0)
        # On at the cached alias.
        la      $t0, ram_cached
        jr      $t0
        nop
ram_cached:
        li      $t0, SR_BOOT
        mtc0    $t0, $C0_STATUS
        HAZARD
        li      $t0, LAMPS
        li      $t1, 7
        sw      $t1, 0($t0)
        li      $a1, 100000
        jal     boot_blink
        li      $a0, 4
        # 8. The stack, and the zero-initialised data cleared.
        lui     $t0, 0x8000
        lw      $t0, 0x24($t0)                  # the header's stack top
        addiu   $t0, $t0, -0x20
        li      $t1, ~7
        and     $sp, $t0, $t1
        la      $t0, _bss_start
        la      $t1, _end
10:     beq     $t0, $t1, 11f
        nop
        sw      $zero, 0($t0)
        b       10b
        addiu   $t0, $t0, 4
        # The constructors of static data, then 9 and the start-up block in C.
11:     jal     cab_run_ctors
        nop
        jal     CabBootSteps
        nop
        # 10. Caches flushed, registers and FPU cleared, on to the kernel start with ra clear.
        jal     CabCacheFlushAll
        nop
        .set    push
        .set    fp=64
        .irp    n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
        dmtc1   $zero, $f\n
        .endr
        .set    pop
        mtc0    $zero, $C0_CONTEXT
        mtc0    $zero, $C0_PAGEMASK
        mtc0    $zero, $C0_LLADDR
        mtc0    $zero, $C0_XCONTEXT
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,30,31
        move    $\r, $zero
        .endr
        la      $k0, CabKernelStart
        jr      $k0
        move    $k1, $zero
        .end    boot_entry

# Busy-waits until Count has moved 100 x a0 (PC-relative callers; t8, t9 used).
        .ent    boot_delay
boot_delay:
        mfc0    $t8, $C0_COUNT
        li      $t9, 100
        multu   $a0, $t9
        mflo    $t9
1:      mfc0    $a1, $C0_COUNT
        subu    $a1, $a1, $t8
        sltu    $a1, $a1, $t9
        bnez    $a1, 1b
        nop
        jr      $ra
        nop
        .end    boot_delay

# The lamps XORed with a0, a wait of a1 units, again and a wait (t0-t2, t6, t7 used).
        .ent    boot_blink
boot_blink:
        move    $t7, $ra
        move    $t6, $a1
        li      $t0, LAMPS
        lw      $t1, 0($t0)
        xor     $t1, $t1, $a0
        sw      $t1, 0($t0)
        move    $t2, $a0
        bal     boot_delay
        move    $a0, $t6
        li      $t0, LAMPS
        lw      $t1, 0($t0)
        xor     $t1, $t1, $t2
        sw      $t1, 0($t0)
        bal     boot_delay
        move    $a0, $t6
        jr      $t7
        nop
        .end    boot_blink

# 6. The loader, run from RAM at 0x80000000: position independent, no stack.
        .balign 4
loader:
        li      $t0, FLASH
        li      $t1, 0xFEEDFACE
1:      lw      $t2, 8($t0)                     # the magic: waited for for ever
        bne     $t2, $t1, 1b
        nop
        lw      $t3, 12($t0)                    # the size, at most 8 MB
        li      $t4, LOAD_LIMIT
        sltu    $t5, $t4, $t3
        beqz    $t5, 5f
        nop
        move    $t3, $t4
5:
        li      $t5, loader_end - loader        # from offset L on
2:      sltu    $t6, $t5, $t3
        beqz    $t6, 4f
        addiu   $t6, $t5, -0x400                # 0x400-0x7FF, the crash record, kept
        sltiu   $t6, $t6, 0x400
        bnez    $t6, 3f
        addu    $t7, $t0, $t5
        lw      $t8, 0($t7)
        lui     $t9, 0xA000
        addu    $t9, $t9, $t5
        sw      $t8, 0($t9)
3:      b       2b
        addiu   $t5, $t5, 4
4:      jr      $ra
        nop
        .balign 4
loader_end:

# The cold start's system-controller table: {offset, value}, ended by ~0.
        .balign 4
sysctl_table:
        .word   0x008, 0, 0x010, 3, 0x400, 0, 0x404, 7, 0x408, 8, 0x40C, 0x0A
        .word   0x018, 0x20, 0x020, 0x3F, 0x410, 0x40, 0x414, 0x5F, 0x418, 0x60, 0x41C, 0x7F
        .word   0x048, 0x50, 0x050, 0x5F, 0x058, 0x40, 0x060, 0x4F, 0x028, 0x80, 0x030, 0x2F
        .word   0x038, 0xB0, 0x040, 0x7F, 0x420, 0, 0x424, 0x1F, 0x428, 0x20, 0x42C, 0x3F
        .word   0x430, 0x40, 0x434, 0x5F, 0x438, 0x60, 0x43C, 0x7F, 0x45C, 0x00299C44
        .word   0x464, 0x002FFFFF, 0x460, 0x00299C44, 0x468, 0x00299C44
        .word   0xFFFFFFFF, 0

# ---- caches and TLB ----

# Cache geometry from Config: t0 instruction size, t1 its line, t2 data size, t3 its line.
        .macro  GEOMETRY
        mfc0    $t4, $C0_CONFIG
        srl     $t5, $t4, 9
        andi    $t5, $t5, 7
        li      $t0, 4096
        sllv    $t0, $t0, $t5
        srl     $t5, $t4, 6
        andi    $t5, $t5, 7
        li      $t2, 4096
        sllv    $t2, $t2, $t5
        andi    $t1, $t4, 0x20                  # bit 5: 32-byte lines, else 16
        srl     $t1, $t1, 1
        addiu   $t1, $t1, 16
        andi    $t3, $t4, 0x10                  # bit 4: 32-byte lines, else 16
        addiu   $t3, $t3, 16
        .endm

# CabCacheInit: every line's tag cleared and filled, with DE set and IE clear.
        .globl  CabCacheInit
        .ent    CabCacheInit
CabCacheInit:
cache_init_pic:
        mfc0    $t7, $C0_STATUS
        li      $t6, 0x10000
        or      $t6, $t7, $t6
        li      $t5, ~1
        and     $t6, $t6, $t5
        mtc0    $t6, $C0_STATUS
        mtc0    $zero, $C0_TAGLO
        mtc0    $zero, $C0_TAGHI
        HAZARD
        GEOMETRY
        lui     $t4, 0x8000
        addu    $t5, $t4, $t0
1:      cache   INDEX_STORE_TAG_I, 0($t4)
        cache   FILL_I, 0($t4)
        cache   INDEX_STORE_TAG_I, 0($t4)
        addu    $t4, $t4, $t1
        bne     $t4, $t5, 1b
        nop
        lui     $t4, 0x8000
        addu    $t5, $t4, $t2
2:      cache   INDEX_STORE_TAG_D, 0($t4)
        lw      $zero, 0($t4)
        cache   INDEX_STORE_TAG_D, 0($t4)
        addu    $t4, $t4, $t3
        bne     $t4, $t5, 2b
        nop
        mtc0    $t7, $C0_STATUS
        HAZARD
        jr      $ra
        nop
        .end    CabCacheInit

# CabCacheFlushAll: from the uncached alias, every instruction line invalidated and every
# data line written back and invalidated.
        .globl  CabCacheFlushAll
        .ent    CabCacheFlushAll
CabCacheFlushAll:
        la      $t0, 1f
        lui     $t1, 0x2000
        or      $t0, $t0, $t1
        jr      $t0
        nop
1:      GEOMETRY
        lui     $t4, 0x8000
        addu    $t5, $t4, $t0
2:      cache   INDEX_INVALIDATE_I, 0($t4)
        addu    $t4, $t4, $t1
        bne     $t4, $t5, 2b
        nop
        lui     $t4, 0x8000
        addu    $t5, $t4, $t2
3:      cache   INDEX_WB_INVALIDATE_D, 0($t4)
        addu    $t4, $t4, $t3
        bne     $t4, $t5, 3b
        nop
        jr      $ra
        nop
        .end    CabCacheFlushAll

# CabTlbInit: all 32 entries invalid, each at its own kseg0 page pair (never matched);
# EntryHi and Status restored.
        .globl  CabTlbInit
        .ent    CabTlbInit
CabTlbInit:
tlb_init_pic:
        mfc0    $t7, $C0_STATUS
        mfc0    $t6, $C0_ENTRYHI
        mtc0    $zero, $C0_ENTRYLO0
        mtc0    $zero, $C0_ENTRYLO1
        mtc0    $zero, $C0_PAGEMASK
        li      $t0, 0
        li      $t1, 32
        lui     $t2, 0x8000
1:      mtc0    $t0, $C0_INDEX
        mtc0    $t2, $C0_ENTRYHI
        HAZARD
        tlbwi
        HAZARD
        addiu   $t0, $t0, 1
        bne     $t0, $t1, 1b
        addiu   $t2, $t2, 0x2000
        mtc0    $t6, $C0_ENTRYHI
        mtc0    $t7, $C0_STATUS
        HAZARD
        jr      $ra
        nop
        .end    CabTlbInit

# cab_tlb_probe(addr): the index of the entry mapping addr's page, -1 when none.
        .globl  cab_tlb_probe
        .ent    cab_tlb_probe
cab_tlb_probe:
        mfc0    $t7, $C0_STATUS
        li      $t5, ~1
        and     $t5, $t7, $t5
        mtc0    $t5, $C0_STATUS
        mfc0    $t6, $C0_ENTRYHI
        li      $t0, ~0x1FFF
        and     $t0, $a0, $t0
        mtc0    $t0, $C0_ENTRYHI
        HAZARD
        tlbp
        HAZARD
        mfc0    $v0, $C0_INDEX
        bgez    $v0, 2f
        andi    $v0, $v0, 0x3F
        li      $v0, -1
2:      mtc0    $t6, $C0_ENTRYHI
        mtc0    $t7, $C0_STATUS
        HAZARD
        jr      $ra
        nop
        .end    cab_tlb_probe

# ---- the boot-time panic loop: the stub's k0 and the state at 0xB0000000, lamps blinking ----
        .text
        .globl  cab_panic
        .ent    cab_panic
cab_panic:
        lui     $k1, 0xB000
        sw      $k0, 0x00($k1)
        mfc0    $k0, $C0_CAUSE
        sw      $k0, 0x04($k1)
        mfc0    $k0, $C0_STATUS
        sw      $k0, 0x08($k1)
        mfc0    $k0, $C0_EPC
        sw      $k0, 0x0C($k1)
        mfc0    $k0, $C0_ERROREPC
        sw      $k0, 0x10($k1)
        mfc0    $k0, $C0_BADVADDR
        sw      $k0, 0x14($k1)
        sw      $ra, 0x18($k1)
        # The blink without a stack, which the boot may not have yet; the mask 7, then 0 ...
        li      $s0, 7
1:      move    $a0, $s0
        li      $a1, 0x124F8
        bal     boot_blink
        nop
        b       1b
        xori    $s0, $s0, 7
        .end    cab_panic

# The FPU registers stored in or loaded from the frame at sp: all 32 when the Status in k0 has
# FR set, else the even ones.
        .macro  FPU_REGS op
        .set    push
        .set    fp=64
        lui     $t1, SR_FR >> 16
        and     $t1, $k0, $t1
        beqz    $t1, 1001f
        nop
        .irp    n, 1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31
        \op     $f\n, F_FPR(\n)($sp)
        .endr
1001:
        .irp    n, 0,2,4,6,8,10,12,14,16,18,20,22,24,26,28,30
        \op     $f\n, F_FPR(\n)($sp)
        .endr
        .set    pop
        .endm

# ---- the common exception entry: every vector, k0 = its slot ----
        .globl  cab_exc_entry
        .ent    cab_exc_entry
cab_exc_entry:
        # 2. A resident debug stub's entry takes all but interrupts and floating point.
        lui     $k1, 0x8000
        lw      $k1, 0x18($k1)
        beqz    $k1, 1f
        mfc0    $k0, $C0_CAUSE
        andi    $k0, $k0, 0x7C
        beqz    $k0, 1f
        xori    $k0, $k0, 15 << 2
        beqz    $k0, 1f
        nop
        jr      $k1
        nop
        # 3. The frame below the interrupted stack.
1:      move    $k1, $sp
        addiu   $sp, $sp, -FRAME
        sd      $k1, F_GPR(29)($sp)
        sd      $zero, F_GPR(0)($sp)
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,30,31
        sd      $\r, F_GPR(\r)($sp)
        .endr
        mfc0    $k0, $C0_CAUSE
        sd      $k0, F_CAUSE($sp)
        mfc0    $k0, $C0_EPC
        sd      $k0, F_EPC_COPY($sp)
        sd      $k0, F_EPC($sp)
        mfc0    $k0, $C0_STATUS
        sd      $k0, F_STATUS($sp)
        li      $k1, ~7
        and     $k1, $k0, $k1
        mtc0    $k1, $C0_STATUS                 # IE, EXL and ERL clear
        HAZARD
        andi    $k1, $k0, 4
        bnez    $k1, erl_fatal
        nop
        # 4. HI, LO, BadVAddr, ErrorEPC, the FPU registers by FR, FCSR.
        mfhi    $t0
        sd      $t0, F_HI($sp)
        mflo    $t0
        sd      $t0, F_LO($sp)
        mfc0    $t0, $C0_BADVADDR
        sd      $t0, F_BADVADDR($sp)
        mfc0    $t0, $C0_ERROREPC
        sd      $t0, F_ERROREPC($sp)
        FPU_REGS sdc1
        cfc1    $t0, $31
        sd      $t0, F_FCSR($sp)
        # 5. The hooks and the dispatcher in C, on a stack aligned to 32 bytes.
        move    $a0, $sp
        move    $s0, $sp
        li      $t0, ~31
        and     $sp, $sp, $t0
        jal     cab_exc_c
        addiu   $sp, $sp, -32
        move    $sp, $v0                        # the frame to resume
        # 6. Restore from it: Status with EXL on, FCSR, the FPU by the restored FR, HI, LO,
        # Cause, EPC from 0x298, the general registers, sp last.
        ld      $k0, F_STATUS($sp)
        ori     $k0, $k0, 2
        mtc0    $k0, $C0_STATUS
        HAZARD
        ld      $t0, F_FCSR($sp)
        ctc1    $t0, $31
        FPU_REGS ldc1
        ld      $t0, F_HI($sp)
        mthi    $t0
        ld      $t0, F_LO($sp)
        mtlo    $t0
        ld      $t0, F_CAUSE($sp)
        mtc0    $t0, $C0_CAUSE
        ld      $t0, F_EPC($sp)
        mtc0    $t0, $C0_EPC
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,30,31
        ld      $\r, F_GPR(\r)($sp)
        .endr
        ld      $sp, F_GPR(29)($sp)
        HAZARD
        eret
        nop
erl_fatal:
        la      $a0, erl_text
        li      $t0, ~31
        and     $sp, $sp, $t0
        j       CabFatal
        addiu   $sp, $sp, -32
        .end    cab_exc_entry

# ---- CabFatal: the general registers one word each into the crash record, then the rest ----
        .globl  CabFatal
        .ent    CabFatal
CabFatal:
        lui     $k1, %hi(CRASH_REGS)
        addiu   $k1, $k1, %lo(CRASH_REGS)
        sw      $zero, 0($k1)
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
        sw      $\r, 4 * \r($k1)
        .endr
        sw      $sp, CRASH_SP - CRASH_REGS($k1)
        sw      $sp, CRASH_SP_COPY - CRASH_REGS($k1)
        j       CabFatalRecord
        nop
        .end    CabFatal

        .section .rodata
erl_text:
        .asciz  "Exception with ERL bit set"
