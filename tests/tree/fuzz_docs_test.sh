#!/usr/bin/env bash
# Every fuzz target the build registers has a row in docs/fuzzing.md's table of targets.
#   fuzz_docs_test.sh TARGETS_TXT FUZZING_MD
set -euo pipefail
targets=$1 doc=$2
rows=$(grep '^| ' "$doc")
missing=0
while IFS=$'\t' read -r name _; do
  if ! grep -qw -- "$name" <<<"$rows"; then
    echo "$doc: no row for the fuzz target $name"
    missing=1
  fi
done <"$targets"
exit $missing
