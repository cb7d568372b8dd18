#!/usr/bin/env bash
# No stand-in of tests/ is a weak definition: a weak stand-in quietly loses to the module it
# stands for, or wins over it, by the link order. A weak declaration (an optional hook, named
# and never defined here) is no stand-in. The link check's fixture is weak on purpose: it is the
# program the check must refuse.
#   weak_standin_test.sh ROOT
set -euo pipefail
cd "$1"
found=$(grep -rnE '\[\[gnu::weak\]\]|__attribute__\(\(weak\)\)' tests --include='*.cpp' \
  --include='*.h' --include='*.c' | grep -v '^tests/disc/link_check_fixture.cpp:' |
  grep -vE '^[^:]+:[0-9]+:\s*extern [^=]*;\s*$' || true)
if [ -n "$found" ]; then
  echo "weak definitions in tests/ (make them strong and link them only where their module is not):"
  echo "$found"
  exit 1
fi
