#!/usr/bin/env bash
# demo_run.sh -- the whole demo disc as a player runs it: booted headless on the real clock for
# 600 and 1,200 fields, and on the virtual clock for the same fields as the reference. Prints
# host CPU seconds (user + system, every thread) per emulated second and the new pictures the
# programs put on screen per emulated second (the GS counts the vertical blanks whose shown
# buffer had been drawn into; on the demo disc that is the launcher's menu frames, and a few
# start-up pictures before them).
#  bench/demo/demo_run.sh [BUILD_DIR] [FIELDS...]    (default: build/release, 600 1200)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
shift || true
fields=("$@")
[ ${#fields[@]} -gt 0 ] || fields=(600 1200)
console=$build/console/boot/console
disc=$build/discs/demo
if [ ! -x "$console" ] || [ ! -d "$disc" ]; then
  echo "demo_run: no console or demo disc under $build (build the release preset first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# NTSC fields per second.
rate=$(awk 'BEGIN { printf "%.6f", 60000 / 1001 }')

run() { # clock fields -> "cpu_seconds wall_seconds pictures"
  local clock=$1 n=$2 log=$tmp/run.log
  rm -rf "$tmp/memcards"
  /usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" env CONSOLE_CLOCK="$clock" \
    CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$n" \
    CONSOLE_SCREENSHOTS= CONSOLE_WAV= CONSOLE_MEMCARD_DIR="$tmp/memcards" \
    "$console" boot "$disc" > "$log" 2>&1 || true
  local pictures
  pictures=$(sed -n 's/.*gs: \([0-9]*\) new pictures in .*/\1/p' "$log" | tail -1)
  awk -v p="${pictures:-0}" '/^TIME/ { printf "%.3f %.3f %s\n", $2 + $3, $4, p }' "$tmp/time"
}

echo "load before: $(uptime)"
printf "%-8s %7s %9s %9s %12s %11s %10s\n" clock fields cpu_s wall_s cpu/emu_s pictures pict/emu_s
for n in "${fields[@]}"; do
  emu=$(awk -v n="$n" -v r="$rate" 'BEGIN { printf "%.4f", n / r }')
  for clock in real virtual; do
    read -r cpu wall pictures < <(run "$clock" "$n")
    awk -v c="$clock" -v n="$n" -v cpu="$cpu" -v wall="$wall" -v p="$pictures" -v e="$emu" \
      'BEGIN { printf "%-8s %7d %9.2f %9.2f %11.1f%% %11d %10.2f\n", c, n, cpu, wall, 100 * cpu / e, p, p / e }'
  done
done
echo "load after:  $(uptime)"
