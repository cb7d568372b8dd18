# target_start.S -- the test program's entry under the user-mode emulator: the stack is the
# system's; main, then exit with its status.
        .set    noreorder
        .globl  __start
        .ent    __start
__start:
        li      $t0, ~7
        and     $sp, $sp, $t0
        addiu   $sp, $sp, -32
        jal     cab_target_main
        nop
        move    $a0, $v0
        li      $v0, 4246
        syscall
        .end    __start
