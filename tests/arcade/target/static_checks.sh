#!/usr/bin/env bash
# static_checks.sh DIR LDSCRIPT -- the board's image (DIR/cabinet.elf and DIR/cabinet.bin) as
# the flash loader and the processor take it: the header's words, the vector stubs, nothing in
# 0x400-0x7FF, nothing undefined or of a host library, its size, the FPU option in the object
# flags; and the linker script refusing what the loader would cut or overwrite. Exit 77
# (skipped) with the reason when the cross tools or the image are absent.
set -uo pipefail
dir=$1 script=$2
elf=$dir/cabinet.elf bin=$dir/cabinet.bin
for tool in mipsel-linux-gnu-objdump mipsel-linux-gnu-readelf mipsel-linux-gnu-nm mipsel-linux-gnu-gcc; do
  if ! command -v $tool >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps.sh installs the mipsel cross tools)"
    exit 77
  fi
done
if [ ! -f "$elf" ] || [ ! -f "$bin" ]; then
  echo "skipped: no target image in $dir (cmake --preset mips && cmake --build --preset mips)"
  exit 77
fi
failed=0
check() { # what, then the test
  local what=$1
  shift
  if "$@"; then echo "ok $what"; else echo "FAIL $what"; failed=1; fi
}
word() { # the little-endian word at byte offset $1 of the binary
  od -An -tx4 -j "$1" -N4 --endian=little "$bin" | tr -d ' \n'
}
# nm writes addresses sign-extended to 64 bits: their low eight digits.
sym() { mipsel-linux-gnu-nm "$elf" | awk -v n="$1" '$3 == n { print substr($1, length($1) - 7) }'; }
hex() { printf '%08x' "$1"; }

# The branch at 0 and its delay slot: b with offset (0x10000 - 4) / 4.
branch=$((16#$(word 0)))
check "the branch at 0 reaches 0x80010000" \
  test $((branch >> 16)) -eq $((0x1000)) -a $((4 + (branch & 0xFFFF) * 4)) -eq $((0x10000))
check "its delay slot is a nop" test "$(word 4)" = 00000000
check "0xFEEDFACE at 8" test "$(word 8)" = feedface
size=$(stat -c %s "$bin")
check "the size word ($((16#$(word 12))) bytes) is cabinet.bin's loaded size ($size)" \
  test $((16#$(word 12))) -eq "$size"
check "0x807FFFFC at 0x24" test "$(word 36)" = 807ffffc
check "0x80010000 at 0x28" test "$(word 40)" = 80010000
check "the handler table's address at 0x20" test "$(word 32)" = "$(sym cab_handler_table)"
check "the exception entry at 0x2C" test "$(word 44)" = "$(sym cab_exc_entry)"
check "two zero bytes and the notice at 0x40" \
  test "$(od -An -tx1 -j 64 -N3 "$bin" | tr -d ' \n')" = 000041

# Stubs 1-7 at 0x80-0x380: a jump to the panic loop, k0 = n in its delay slot; the template.
jump_to() { # the j instruction's word for target address $1
  hex $(((2 << 26) | ((16#$1 >> 2) & 0x3FFFFFF)))
}
panic=$(sym cab_panic) entry=$(sym cab_exc_entry)
for n in 1 2 3 4 5 6 7; do
  at=$((n * 0x80))
  check "stub $n at $(printf 0x%03x $at): j panic loop, k0 = $n" \
    test "$(word $at)" = "$(jump_to "$panic")" -a "$(word $((at + 4)))" = "$(hex $((0x241A0000 | n)))"
done
check "the template at 0x88: j exception entry, k0 = 1" \
  test "$(word $((0x88)))" = "$(jump_to "$entry")" -a "$(word $((0x8C)))" = 241a0001

# Nothing in 0x400-0x7FF, nothing undefined, nothing of a host library, and static.
in_record=$(mipsel-linux-gnu-nm "$elf" |
  awk '{ a = substr($1, length($1) - 7) } NF == 3 && a >= "80000400" && a < "80000800"')
check "no symbol in 0x400-0x7FF" test -z "$in_record"
check "no undefined symbol" test -z "$(mipsel-linux-gnu-nm -u "$elf")"
host=$(mipsel-linux-gnu-nm "$elf" | awk '{ print $NF }' |
  grep -E '^(malloc|free|printf|fprintf|puts|fopen|exit|abort|__libc_.*|_IO_.*|pthread_.*|__cxa_.*|_Unwind_.*)$')
check "none of a host library" test -z "$host"
check "no dynamic section" test -z "$(mipsel-linux-gnu-readelf -d "$elf" 2>/dev/null | grep -i 'dynamic section at')"
end=$((16#$(sym _end)))
check "the image is under 8 MB and ends below the stack area" \
  test "$size" -lt $((8 << 20)) -a $end -le $((0x807F0000))

# The FPU option in the object flags: o32, MIPS III, FPXX (right with Status FR set).
flags=$(mipsel-linux-gnu-readelf -h -A "$elf")
check "o32 and MIPS III in the ELF flags" grep -q 'o32, mips3' <<<"$flags"
check "FP ABI: hard float, any FPU (FPXX)" grep -q 'Hard float (32-bit CPU, Any FPU)' <<<"$flags"

# The linker script refuses a section in 0x400-0x7FF and an image that would not fit.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
refused() { # what the link must say, then the assembly
  printf '%s\n' "$2" >"$work/t.S"
  mipsel-linux-gnu-gcc -EL -march=mips3 -mabi=32 -mno-abicalls -fno-pic -nostdlib -static \
    -T "$script" "$work/t.S" -o "$work/t.elf" >"$work/out.txt" 2>&1 && return 1
  grep -q "$1" "$work/out.txt"
}
check "the link refuses vectors running into 0x400" refused "run into the crash record" \
  '.globl _start; .section .cabheader,"ax"; _start: .space 0x300; .section .cabvectors,"ax"; .space 0x200'
check "the link refuses an image that does not fit below the stack" refused "does not fit below the stack area" \
  '.globl _start; .section .cabheader,"ax"; _start: .word 0; .bss; .space 0x800000'
exit $failed
