#!/usr/bin/env bash
# idle_run.sh -- an image with nothing to do under `board` on the real clock: waiting in
# CabIdle for each retrace, and polling the vertical-blank bit. Prints host CPU seconds (user
# + system) per board second, as bench/demo/demo_run.sh counts them.
#  bench/arcade/idle_run.sh [BUILD_DIR] [RETRACES]    (default: build/release, 600)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
retraces=${2:-600}
board=$build/board/board
image=$build/tests/board/board_test_image
if [ ! -x "$board" ] || [ ! -x "$image" ]; then
  echo "idle_run: no board or board_test_image under $build (build the release preset first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(uptime)"
printf "%-12s %9s %9s %9s %12s\n" case retraces cpu_s wall_s cpu/board_s
for case in idle poll-vsync; do
  /usr/bin/time -f "TIME %U %S %e" -o "$tmp/time" env TESTIMAGE_CASE=$case CONSOLE_CLOCK=real \
    CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$retraces" \
    CONSOLE_SCREENSHOTS= CONSOLE_WAV= "$board" "$image" > "$tmp/run.log" 2>&1 || true
  awk -v c="$case" -v n="$retraces" '/^TIME/ {
    cpu = $2 + $3; emu = n / 60
    printf "%-12s %9d %9.3f %9.2f %11.3f%%\n", c, n, cpu, $4, 100 * cpu / emu }' "$tmp/time"
done
echo "load after:  $(uptime)"
