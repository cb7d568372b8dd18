#!/usr/bin/env bash
# tarnvelo_run.sh -- the polygon driving program as a player runs it: the `tarnvelo` disc booted
# headless on the real clock (START on the title page, a race with the gas held and the steering
# moved), then the same fields on the virtual clock as the reference. Prints host CPU seconds per
# emulated second for the whole process and split into its main thread (the game: framework,
# board, 68010) and its other threads (the GS stand-in's workers, sound, I/O), sampled from
# /proc while it runs; and the pictures per emulated second the GS counted (a picture is a
# vertical blank whose shown buffer was drawn into: 59.94 when every game frame is drawn), over
# the whole run and over the race alone (from field 480 on: the start-up and the game's loading,
# where the front end cannot draw every field on the real clock, stay out of that figure).
# A third argument names another disc under BUILD_DIR/discs to run with the same script: fwfront
# gives the framework's probe alone (one picture layer and a text layer, no emulation), the
# framework's own share of the figures.
#  bench/tarnvelo/tarnvelo_run.sh [BUILD_DIR] [FIELDS] [DISC]   (default: build/release, 1800, tarnvelo)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
fields=${2:-1800}
console=$build/console/boot/console
disc=$build/discs/${3:-tarnvelo}
if [ ! -x "$console" ] || [ ! -d "$disc" ]; then
  echo "tarnvelo_run: no console or ${3:-tarnvelo} disc under $build (build the release preset first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=$(awk 'BEGIN { printf "%.6f", 60000 / 1001 }')
from=480
{
  echo "300 0 press START"; echo "304 0 release START"
  echo "420 0 press START"; echo "424 0 release START"
  echo "460 0 press CROSS"; echo "464 0 release CROSS"
  echo "470 0 press R1"
  for f in $(seq 480 240 $((fields - 100))); do
    echo "$f 0 press LEFT"; echo "$((f + 80)) 0 release LEFT"
    echo "$((f + 120)) 0 press RIGHT"; echo "$((f + 200)) 0 release RIGHT"
  done
} > "$tmp/script"

# Sums utime + stime (clock ticks) of the main thread and of the other threads of the run's
# processes (the children of /usr/bin/time and theirs), as last seen.
sample() { # time's pid -> "main other" ticks
  local main=0 other=0 p t procs
  procs=$(pgrep -P "$1" || true)
  for p in $procs; do procs="$procs $(pgrep -P "$p" || true)"; done
  for p in $procs; do
    for t in /proc/"$p"/task/*; do
      { read -r -a st < "$t/stat"; } 2>/dev/null || continue
      local ticks=$(( ${st[13]} + ${st[14]} ))
      if [ "${t##*/}" = "$p" ]; then main=$((main + ticks)); else other=$((other + ticks)); fi
    done
  done
  echo "$main $other"
}

run() { # clock -> "cpu_s wall_s pictures main_s other_s race_pictures race_fields"
  local clock=$1 log=$tmp/run.log
  rm -rf "$tmp/memcards"
  /usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" env CONSOLE_CLOCK="$clock" \
    CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$fields" \
    CONSOLE_SCREENSHOTS= CONSOLE_WAV= CONSOLE_MEMCARD_DIR="$tmp/memcards" \
    CONSOLE_INPUT_SCRIPT="$tmp/script" CONSOLE_PICTURES_FROM="$from" \
    "$console" boot "$disc" > "$log" 2>&1 &
  local pid=$! last="0 0" now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(sample "$pid")
    [ "$now" != "0 0" ] && last=$now
    sleep 0.2
  done
  wait "$pid" || true
  local hz pictures window
  hz=$(getconf CLK_TCK)
  pictures=$(sed -n 's/.*gs: \([0-9]*\) new pictures in .*/\1/p' "$log" | head -1)
  window=$(sed -n 's/.*gs: from field [0-9]*: \([0-9]*\) new pictures in \([0-9]*\) fields.*/\1 \2/p' "$log" | tail -1)
  read -r m o <<< "$last"
  awk -v p="${pictures:-0}" -v m="$m" -v o="$o" -v hz="$hz" -v w="${window:-0 0}" \
    '/^TIME/ { printf "%.3f %.3f %s %.3f %.3f %s\n", $2 + $3, $4, p, m / hz, o / hz, w }' "$tmp/time"
}

emu=$(awk -v n="$fields" -v r="$rate" 'BEGIN { printf "%.4f", n / r }')
echo "load before: $(uptime)"
printf "%-8s %7s %8s %8s %10s %10s %11s %10s %16s\n" clock fields cpu_s wall_s cpu/emu_s main/emu_s others/emu_s pict/emu_s "race: pict/emu_s"
for clock in real virtual; do
  read -r cpu wall pictures main other rp rf < <(run "$clock")
  awk -v c="$clock" -v n="$fields" -v cpu="$cpu" -v wall="$wall" -v p="$pictures" -v e="$emu" \
    -v m="$main" -v o="$other" -v rp="$rp" -v rf="$rf" -v r="$rate" \
    'BEGIN { printf "%-8s %7d %8.2f %8.2f %9.1f%% %9.1f%% %10.1f%% %10.2f %9.2f (%d of %d)\n", c, n, cpu, wall, 100 * cpu / e, 100 * m / e, 100 * o / e, p / e, (rf > 0 ? rp * r / rf : 0), rp, rf }'
done
echo "load after:  $(uptime)"
