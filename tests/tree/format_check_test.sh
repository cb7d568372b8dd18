#!/usr/bin/env bash
# scripts/check_format.sh over a scratch repository: a commit of formatted lines passes, one that
# adds a misformatted line fails naming its file, and misformatted lines the commit leaves alone
# (or only moves) are not its concern. Then the tree itself: every C and C++ file it tracks is as
# clang-format lays it out, so the check of changed lines never meets old misformatted ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v git-clang-format >/dev/null || command -v git-clang-format-14 >/dev/null ||
  { echo "SKIP: clang-format is not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$root/.clang-format" "$work/"
cp "$root/scripts/check_format.sh" "$work/scripts/"
cd "$work"
git init -q . && git config user.email t@t && git config user.name t
printf 'int Old( int a ){return a;}\n\nint Add(int a, int b)\n{\n  return a;\n}\n' > add.cpp
git add -A && git commit -qm base
printf 'int Old( int a ){return a;}\n\nint Add(int a, int b)\n{\n  return a + b;\n}\n' > add.cpp
git commit -qam formatted
scripts/check_format.sh > out.txt || { cat out.txt; echo "FAIL: a formatted change failed"; exit 1; }
printf 'int Old( int a ){return a;}\n\nint Add(int a, int b)\n{\n  return a+b;\n}\n' > add.cpp
git commit -qam misformatted
if scripts/check_format.sh > out.txt; then
  cat out.txt; echo "FAIL: a misformatted line passed"; exit 1
fi
grep -q "add.cpp" out.txt || { cat out.txt; echo "FAIL: the file is not named"; exit 1; }
grep -q "^[-+]int Old" out.txt && { cat out.txt; echo "FAIL: an unchanged line was checked"; exit 1; }
# A moved file brings its old lines along unchanged: only the line the move changed counts.
git mv add.cpp moved.cpp
printf 'int Old( int a ){return a;}\n\nint Add(int a, int b)\n{\n  return a+b;\n}\n\nint Two()\n{\n  return 2;\n}\n' > moved.cpp
git commit -qam moved
scripts/check_format.sh > out.txt || { cat out.txt; echo "FAIL: a moved file's old lines were checked"; exit 1; }
echo "format check: passes formatted changed lines, fails a misformatted one, skips moved lines"
cd "$root"
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "format check: not a git checkout, the tree is not checked"
  exit 0
fi
format=$(command -v clang-format-14 || command -v clang-format)
if ! git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc' |
    xargs -0 -n 40 -P 4 "$format" --dry-run -Werror 2> "$work/tree.txt"; then
  head -40 "$work/tree.txt"
  echo "FAIL: files of the tree are not formatted: $(grep -oE '^[^ :]+:[0-9]+:[0-9]+: error' "$work/tree.txt" | cut -d: -f1 | sort -u | tr '\n' ' ')"
  exit 1
fi
echo "format check: the tree is formatted"
