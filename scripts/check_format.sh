#!/usr/bin/env bash
# Checks that the C and C++ lines changed since BASE are formatted as .clang-format says (the
# lines `git clang-format` would touch; a moved file's unchanged lines are not changed lines).
#   scripts/check_format.sh          the lines the last commit changed (what CI checks)
#   scripts/check_format.sh BASE     the lines changed from BASE to the work tree (e.g. main)
# Exits 1 with the changes clang-format would make.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check_format: clang-format 14 is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check_format: not a git checkout, nothing to compare"
  exit 0
fi
if [ $# -ge 1 ]; then
  range=("$1") # against the work tree
elif git rev-parse -q --verify HEAD~1 >/dev/null; then
  range=(HEAD~1 HEAD)
else
  range=("$(git hash-object -t tree /dev/null)" HEAD) # the first commit: every line
fi
# A file's text at the far end of the range.
show() { if [ ${#range[@]} -eq 2 ]; then git show "${range[1]}:$1"; else cat "$1"; fi; }
# The new side's changed line ranges of each file, from a zero-context diff that follows moves
# (as one diff: a path filter would hide a move's old side).
declare -A ranges=()
file=
while IFS= read -r line; do
  case "$line" in
    "+++ b/"*) file=${line#+++ b/} ;;
    "+++ "*) file= ;;
    "@@ "*)
      hunk=$(echo "$line" | sed -n 's/^@@ -[0-9,]* +\([0-9,]*\) @@.*/\1/p')
      start=${hunk%%,*}
      count=1
      [ "$start" != "$hunk" ] && count=${hunk#*,}
      [ -n "$file" ] && [ "$count" -gt 0 ] &&
        ranges[$file]+=" --lines=$start:$((start + count - 1))" ;;
  esac
done < <(git diff -M -U0 --diff-filter=AMR "${range[@]}" -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')
bad=0
for file in "${!ranges[@]}"; do
  read -r -a lines <<<"${ranges[$file]}"
  if ! diff -u --label "$file" --label "$file (formatted)" <(show "$file") \
      <(show "$file" | "$format" --assume-filename="$file" "${lines[@]}") > /tmp/check_format.$$; then
    echo "check_format: changed lines of $file are not formatted (git clang-format mends them):"
    head -40 /tmp/check_format.$$
    bad=1
  fi
done
rm -f /tmp/check_format.$$
[ $bad -eq 0 ] && echo "check_format: the changed lines of ${#ranges[@]} files are formatted (${range[*]})"
exit $bad
