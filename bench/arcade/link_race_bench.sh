#!/usr/bin/env bash
# link_race_bench.sh -- the host CPU of a linked race: three cabinets (link_run.sh --play, the
# game image, no trace) raced on the real clock, run twice, SHORT and LONG board seconds; the
# difference of each cabinet's CPU over the difference of the lengths is what a second of the
# race costs (the power-up, attract and selects, the same in both runs, drop out). The board's
# rasteriser is in the figure: the board process draws the frames too.
#
#  bench/arcade/link_race_bench.sh [-n N] [--short S] [--long L] [BUILD_DIR]
#
#  -n N       cabinets (default 3); all but the first let their cars roll, the drones race
#  --short S  board seconds of the first run (default 45: the race is under way from about 40)
#  --long L   board seconds of the second (default 75)
# LINK_PORT as for link_run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
n=3 short=45 long=75
while [ $# -gt 0 ]; do
  case $1 in
    -n) n=$2; shift 2 ;;
    --short) short=$2; shift 2 ;;
    --long) long=$2; shift 2 ;;
    -*) echo "link_race_bench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-$root/build/release}
if [ "$long" -le "$short" ]; then
  echo "link_race_bench: --long must be longer than --short" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for s in "$short" "$long"; do
  "$root/bench/arcade/link_run.sh" -n "$n" -s "$s" --image game --play --no-trace --headless \
    --out "$work/run$s" "$build" > "$work/run$s.txt"
  grep '^load' "$work/run$s.txt"
done
printf "%-8s %10s %10s %14s\n" cabinet cpu_short cpu_long "race cpu/s"
for ((k = 0; k < n; k++)); do
  a=$(awk '/^TIME/ { print $2 + $3 }' "$work/run$short/cab$k.time")
  b=$(awk '/^TIME/ { print $2 + $3 }' "$work/run$long/cab$k.time")
  awk -v k=$k -v a="$a" -v b="$b" -v d=$((long - short)) \
    'BEGIN { printf "%-8d %10.3f %10.3f %13.2f%%\n", k, a, b, 100 * (b - a) / d }'
done
