#!/usr/bin/env bash
# game_run.sh -- the race game's whole image under `board` on the real clock, headless: the
# power-up wheel check, three coins and a start, the selects and the load, then the race with
# the gas held to the end of the run. Prints host CPU seconds (user + system) per board second
# of the whole process, its rasteriser threads with it, as idle_run.sh counts them.
#  bench/arcade/game_run.sh [BUILD_DIR] [RETRACES]    (default: build/release, 3600)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
retraces=${2:-3600}
board=$build/board/board
game=$build/cabinet/cabinet_game
disk=$build/discs/cabinet_game.img
if [ ! -x "$board" ] || [ ! -x "$game" ] || [ ! -f "$disk" ]; then
  echo "game_run: no board, cabinet_game or game disk under $build (build them first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$disk" "$tmp/disk.img"
# The wheel check of a blank battery RAM ends about retrace 825.
{
  for at in 900 920 940; do echo "$at 0 press SELECT"; echo "$((at + 6)) 0 release SELECT"; done
  echo "1000 0 press SQUARE"; echo "1006 0 release SQUARE"
  echo "1400 0 press SQUARE"; echo "1406 0 release SQUARE"
  echo "1700 0 press UP"; echo "$retraces 0 release UP"
} > "$tmp/script"
echo "load before: $(uptime)"
/usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" env CONSOLE_CLOCK=real CONSOLE_VIDEO=headless \
  CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$retraces" CONSOLE_SCREENSHOTS= CONSOLE_WAV= \
  CONSOLE_INPUT_SCRIPT="$tmp/script" BOARD_BRAM="$tmp/cab.bram" BOARD_TRACE=sound \
  "$board" "$game" "$tmp/disk.img" > "$tmp/run.log" 2>&1 || true
awk -v n="$retraces" '/^TIME/ {
  cpu = $2 + $3; emu = n / 60
  printf "retraces %d  cpu %.2f s  wall %.2f s  cpu per board second %.1f%%\n", n, cpu, $4, 100 * cpu / emu }' "$tmp/time"
grep -q "command 0x8095" "$tmp/run.log" || echo "game_run: the race did not start" >&2
echo "load after:  $(uptime)"
