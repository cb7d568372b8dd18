#!/usr/bin/env bash
# run_cases.sh NATIVE TARGET [INPUT GOLDEN] -- a program natively and on the board's processor
# (qemu-mipsel-static): both must print the same bytes. Without INPUT both must pass their
# cases ("0 failed"); with it, both read INPUT on standard input and must print GOLDEN. Exit 77
# (skipped) with the reason when the emulator or the target's program is absent.
set -uo pipefail
native=$1 target=$2 input=${3:-/dev/null} golden=${4:-}
if ! command -v qemu-mipsel-static >/dev/null; then
  echo "skipped: qemu-mipsel-static is not installed (scripts/deps.sh installs qemu-user-static)"
  exit 77
fi
if [ ! -x "$target" ]; then
  echo "skipped: no target program at $target (cmake --preset mips && cmake --build --preset mips)"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$native" <"$input" >"$out/native.txt" || { echo "the native run failed:"; cat "$out/native.txt"; exit 1; }
qemu-mipsel-static "$target" <"$input" >"$out/target.txt" ||
  { echo "the target run failed:"; cat "$out/target.txt"; exit 1; }
if ! cmp -s "$out/native.txt" "$out/target.txt"; then
  echo "the two runs print different bytes:"
  diff "$out/native.txt" "$out/target.txt" | head -20
  exit 1
fi
if [ -n "$golden" ]; then
  if ! cmp -s "$out/native.txt" "$golden"; then
    echo "the runs differ from $golden:"
    diff "$golden" "$out/native.txt" | head -20
    exit 1
  fi
  echo "$(wc -l <"$golden") lines alike natively, on the target and in $(basename "$golden")"
  exit 0
fi
grep -q '^0 failed$' "$out/target.txt" || { cat "$out/target.txt"; exit 1; }
echo "$(grep -c '^ok ' "$out/target.txt") cases pass natively and on the target, with the same bytes"
