#!/usr/bin/env bash
# target_run.sh -- the board's own image on the board's processor (`board --target`), as a
# player starts it: its boot, then the self-test in its menu. Prints emulated instructions per
# host second on the virtual clock (as fast as the host runs it; goal: the processor's 100
# million; the time the image spends waiting on the board passes without running its spins),
# then a run on the real clock: wall seconds per board second (1.00: full speed,
# every frame drawn) and host CPU seconds per board second. Where perf is installed, the share
# of the samples in the processor against the board's devices (the video chip among them).
# With --game, the race game's image on its disk instead: a coin, the start, the choices and
# the race on the gas, 2,400 retraces unless RETRACES says otherwise (the race from about 1,700).
#  bench/arcade/target_run.sh [--game] [BUILD_DIR] [MIPS_DIR] [RETRACES]
#  (default: build/release, build/mips, 600)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
game=0
if [ "${1:-}" = --game ]; then
  game=1
  shift
fi
build=${1:-$root/build/release}
mips=${2:-$root/build/mips}
retraces=${3:-$([ $game = 1 ] && echo 2400 || echo 600)}
board=$build/board/board
image=$mips/cabinet/target/cabinet.bin
[ $game = 1 ] && image=$mips/cabinet/target/cabinet_game.bin
if [ ! -x "$board" ] || [ ! -f "$image" ]; then
  echo "target_run: no board under $build or $(basename "$image") under $mips (build the release and mips presets first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
disk=
if [ $game = 1 ]; then
  disk=$tmp/disk.img
  cp --sparse=always "$build/discs/cabinet_game.img" "$disk"
  g=1000
  {
    for at in $g $((g + 20)) $((g + 40)); do echo "$at 0 press SELECT"; echo "$((at + 6)) 0 release SELECT"; done
    echo "$((g + 90)) 0 stick left 0 128"
    echo "$((g + 100)) 0 press SQUARE"; echo "$((g + 106)) 0 release SQUARE"
    for at in $((g + 230)) $((g + 330)) $((g + 500)); do echo "$at 0 press UP"; echo "$((at + 6)) 0 release UP"; done
    echo "$((g + 510)) 0 stick left 128 128"
    echo "$((g + 600)) 0 press UP"; echo "$((g + 3000)) 0 release UP"
  } | sort -n > "$tmp/script.txt"
  export CONSOLE_INPUT_SCRIPT=$tmp/script.txt
fi
run() {
  [ -z "$disk" ] || cp --sparse=always "$build/discs/cabinet_game.img" "$disk"
  rm -f "$tmp/cab.bram"
  env CONSOLE_CLOCK=$1 CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
    CONSOLE_FRAME_LIMIT="$retraces" CONSOLE_SCREENSHOTS= CONSOLE_WAV= BOARD_BRAM="$tmp/cab.bram" \
    "${@:2}" "$board" --target "$image" $disk > "$tmp/run.log" 2>&1 || true
}
echo "load before: $(uptime)"
/usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" bash -c "$(declare -f run); tmp=$tmp \
  retraces=$retraces board=$board image=$image disk=$disk build=$build run virtual"
ran=$(awk '/instructions run/ { print $2, $5 }' "$tmp/run.log")
awk -v n="$retraces" -v ran="$ran" '/^TIME/ {
  cpu = $2 + $3; split(ran, r, " "); board = n / 60 * 100e6
  printf "virtual clock: %d retraces, %.2f s CPU, %.1f million instructions run per second", n, cpu, r[1] / cpu / 1e6
  printf " (%.0f%% of the board'"'"'s time passed idle), %.1f million of board time\n", 100 * r[2] / board, board / cpu / 1e6 }' "$tmp/time"
/usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" bash -c "$(declare -f run); tmp=$tmp \
  retraces=$retraces board=$board image=$image disk=$disk build=$build run real"
awk -v n="$retraces" '/^TIME/ {
  emu = n / 60
  printf "real clock:    %d retraces, %.3f wall s per board s, %.3f CPU s per board s\n",
    n, $4 / emu, ($2 + $3) / emu }' "$tmp/time"
if command -v perf > /dev/null; then
  perf record -q -o "$tmp/perf.data" -- env CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless \
    CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$retraces" CONSOLE_SCREENSHOTS= \
    BOARD_BRAM="$tmp/cab.bram" "$board" --target "$image" $disk > /dev/null 2>&1 || true
  perf report -q -i "$tmp/perf.data" --no-children --sort symbol 2>/dev/null | awk '
    { share = $1; sub("%", "", share); if ($0 ~ /board::cpu::/) cpu += share; else if ($0 ~ /Raster|raster|VideoChip|::Draw</) video += share; else rest += share }
    END { printf "samples:       processor %.1f%%, video chip %.1f%%, the rest of the board %.1f%%\n", cpu, video, rest }'
fi
echo "load after:  $(uptime)"
