#!/usr/bin/env bash
# idle_run.sh -- an image with nothing to do under `board` on the real clock: waiting in
# CabIdle for each retrace, polling the vertical-blank bit, and the cabinet's self-test idling
# in its menu (goal: under 2% of a core). Prints host CPU seconds (user + system) per board
# second, as bench/demo/demo_run.sh counts them.
#  bench/arcade/idle_run.sh [BUILD_DIR] [RETRACES]    (default: build/release, 600)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
retraces=${2:-600}
board=$build/board/board
image=$build/tests/board/board_test_image
cabinet=$build/cabinet/cabinet
if [ ! -x "$board" ] || [ ! -x "$image" ] || [ ! -x "$cabinet" ]; then
  echo "idle_run: no board, board_test_image or cabinet under $build (build the release preset first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(uptime)"
printf "%-12s %9s %9s %9s %12s\n" case retraces cpu_s wall_s cpu/board_s
# The self-test's battery RAM is made by a first run (defaults and their write), so the
# measured run starts straight into its menu.
env CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=600 \
  CONSOLE_SCREENSHOTS= BOARD_BRAM="$tmp/cab.bram" "$board" "$cabinet" > /dev/null 2>&1 || true
for case in idle poll-vsync selftest-menu; do
  run=("$board" "$image")
  [ "$case" = selftest-menu ] && run=(env BOARD_BRAM="$tmp/cab.bram" "$board" "$cabinet")
  /usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" env TESTIMAGE_CASE=$case CONSOLE_CLOCK=real \
    CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$retraces" \
    CONSOLE_SCREENSHOTS= CONSOLE_WAV= "${run[@]}" > "$tmp/run.log" 2>&1 || true
  awk -v c="$case" -v n="$retraces" '/^TIME/ {
    cpu = $2 + $3; emu = n / 60
    printf "%-12s %9d %9.3f %9.2f %11.3f%%\n", c, n, cpu, $4, 100 * cpu / emu }' "$tmp/time"
done
echo "load after:  $(uptime)"
