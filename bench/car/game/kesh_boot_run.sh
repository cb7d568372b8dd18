#!/usr/bin/env bash
# kesh_boot_run.sh -- the car racer booted from its own disc (kesh_game, a folder disc) to its
# first start-prompt frame, as a player starts it. First on the virtual clock, the fewest fields
# after which the program has drawn the prompt ("kesh: start prompt" in its log, found by
# bisection); then on the real clock, headless, RUNS times, each timed from the console's start to
# that line. Prints the field, the wall seconds of each run, the best and the median, and the
# load.
#  bench/car/game/kesh_boot_run.sh [BUILD_DIR] [RUNS]    (default: build/release, 5)
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
console=$build/console/boot/console
disc=$build/discs/kesh_game
[[ -x $console && -d $disc ]] || { echo "build $build first (console, disc_kesh_game)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=(env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV
      CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_MEMCARD_DIR="$work/cards")

# The whole log first: grep leaving early would fail the pipeline.
prompted() {
  local log
  log=$("${base[@]}" CONSOLE_CLOCK=virtual CONSOLE_FRAME_LIMIT="$1" stdbuf -oL "$console" boot \
    "$disc" 2>&1)
  grep -q "^kesh: start prompt" <<< "$log"
}
lo=1
hi=300
prompted $hi || { echo "no start prompt within $hi fields" >&2; exit 1; }
while ((lo < hi)); do
  mid=$(((lo + hi) / 2))
  if prompted $mid; then hi=$mid; else lo=$((mid + 1)); fi
done
field=$lo
echo "first start-prompt frame drawn by field $field (virtual clock)"

# On the real clock: the wall time from the console's start to the prompt's line (line-buffered
# output, so the line comes when it is printed), each run stopped there.
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$(python3 - "$console" "$disc" "$work/cards" <<'PY'
import os, subprocess, sys, time
env = {k: v for k, v in os.environ.items()
       if k not in ('CONSOLE_GS_FILE', 'CONSOLE_RUN_FIELDS', 'CONSOLE_RUN_PROGRAMS', 'CONSOLE_WAV')}
env.update(CONSOLE_VIDEO='headless', CONSOLE_AUDIO='headless', CONSOLE_MEMCARD_DIR=sys.argv[3],
           CONSOLE_CLOCK='real', CONSOLE_FRAME_LIMIT='600')
start = time.monotonic()
p = subprocess.Popen(['stdbuf', '-oL', sys.argv[1], 'boot', sys.argv[2]], env=env, stdout=subprocess.PIPE,
                     stderr=subprocess.STDOUT, text=True)
seconds = 'none'
for line in p.stdout:
    if line.startswith('kesh: start prompt'):
        seconds = '%.3f' % (time.monotonic() - start)
        break
p.kill()
p.wait()
print(seconds)
PY
)")
done
printf 'boot to the start prompt on the real clock, seconds:'
printf ' %.3f' "${times[@]}"
echo
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {printf "best %.3f s, median %.3f s\n", t[1], t[int((NR + 1) / 2)]}'
echo "load: $(uptime | sed 's/.*load average/load average/')"
