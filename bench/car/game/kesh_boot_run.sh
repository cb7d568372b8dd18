#!/usr/bin/env bash
# kesh_boot_run.sh -- the car racer booted from its own disc (kesh_game, a folder disc) to its
# start prompt, as a player starts it. The prompt logs nothing of its own, so it is found by the
# player's way out of it: first on the virtual clock, the earliest field at which a CROSS let go
# leaves the prompt (its option lines "g_stGameOptionInfo.vibration" follow; found by
# bisection), which is the prompt's first frame; then on the real clock, headless, RUNS times,
# each timed from the console's start to those lines. Prints the field, the wall seconds of each
# run, the best and the median, and the load.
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

# CROSS held from the field before and let go at field $1.
script() {
  printf '%d 0 press cross\n%d 0 release cross\n' $(($1 - 1)) "$1" > "$work/script.txt"
}
# The whole log first: grep leaving early would fail the pipeline.
left() {
  local log
  script "$1"
  log=$("${base[@]}" CONSOLE_CLOCK=virtual CONSOLE_FRAME_LIMIT=$(($1 + 5)) \
    CONSOLE_INPUT_SCRIPT="$work/script.txt" stdbuf -oL "$console" boot "$disc" 2>&1)
  grep -q "^g_stGameOptionInfo.vibration" <<< "$log"
}
lo=2
hi=300
left $hi || { echo "no start prompt within $hi fields" >&2; exit 1; }
while ((lo < hi)); do
  mid=$(((lo + hi) / 2))
  if left $mid; then hi=$mid; else lo=$((mid + 1)); fi
done
field=$lo
echo "first start-prompt frame at field $field (virtual clock)"
# On the real clock the fields keep passing while the start-up works, so no one field can be
# named: CROSS is let go every other field, and the prompt is left within two fields (33 ms) of
# its first frame.
for ((f = 2; f < 600; f += 2)); do
  printf '%d 0 press cross\n%d 0 release cross\n' $((f - 1)) "$f"
done > "$work/script.txt"

# On the real clock: the wall time from the console's start to the option lines (line-buffered
# output, so the line comes when it is printed), each run stopped there.
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$(python3 - "$console" "$disc" "$work/cards" "$work/script.txt" <<'PY'
import os, subprocess, sys, time
env = {k: v for k, v in os.environ.items()
       if k not in ('CONSOLE_GS_FILE', 'CONSOLE_RUN_FIELDS', 'CONSOLE_RUN_PROGRAMS', 'CONSOLE_WAV')}
env.update(CONSOLE_VIDEO='headless', CONSOLE_AUDIO='headless', CONSOLE_MEMCARD_DIR=sys.argv[3],
           CONSOLE_CLOCK='real', CONSOLE_FRAME_LIMIT='600', CONSOLE_INPUT_SCRIPT=sys.argv[4])
start = time.monotonic()
p = subprocess.Popen(['stdbuf', '-oL', sys.argv[1], 'boot', sys.argv[2]], env=env, stdout=subprocess.PIPE,
                     stderr=subprocess.STDOUT, text=True)
seconds = 'none'
for line in p.stdout:
    if line.startswith('g_stGameOptionInfo.vibration'):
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
