#!/usr/bin/env bash
# Three cabinets started by bench/arcade/link_run.sh on the real clock: each cabinet's trace
# must list frames from both of the others, and each keep its own battery RAM.
set -euo pipefail
root=$1 build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Ports of this run's own, so that parallel runs never meet.
export LINK_PORT=$((52000 + ($$ % 1500) * 8))
"$root/bench/arcade/link_run.sh" -n 3 -s 2 --image load --headless --out "$out" "$build"
fail=0
for k in 0 1 2; do
  for j in 0 1 2; do
    [ "$j" = "$k" ] && continue
    if ! grep -q "net: cabinet $k heard a frame of 180 bytes from cabinet $j\$" "$out/cab$k.log"; then
      echo "cabinet $k heard nothing from cabinet $j" >&2
      fail=1
    fi
  done
done
if cmp -s "$out/cab0.bram" "$out/cab1.bram"; then
  echo "cabinets 0 and 1 share one battery RAM: their slots are not their own" >&2
  fail=1
fi
exit $fail
