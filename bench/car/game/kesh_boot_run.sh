#!/usr/bin/env bash
# kesh_boot_run.sh -- the car racer booted from its own disc (kesh_game, a folder disc) to its
# first start-prompt frame, as a player starts it. First on the virtual clock, the fewest fields
# after which the program has drawn the prompt ("kesh: start prompt" in its log, found by
# bisection); then on the real clock, headless, RUNS times up to that field, each run timed from
# the console's start to its end. Prints the field, the wall seconds of each run, the best and
# the median, and the load.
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

prompted() {
  "${base[@]}" CONSOLE_CLOCK=virtual CONSOLE_FRAME_LIMIT="$1" "$console" boot "$disc" 2>&1 |
    grep -q "^kesh: start prompt"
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

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s.%N)
  "${base[@]}" CONSOLE_CLOCK=real CONSOLE_FRAME_LIMIT="$field" "$console" boot "$disc" \
    > "$work/real.txt" 2>&1
  end=$(date +%s.%N)
  grep -q "^kesh: start prompt" "$work/real.txt" || echo "run $i: no prompt by field $field" >&2
  times+=("$(echo "$end - $start" | bc -l)")
done
printf 'boot to field %s on the real clock, seconds:' "$field"
printf ' %.3f' "${times[@]}"
echo
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {printf "best %.3f s, median %.3f s\n", t[1], t[int((NR + 1) / 2)]}'
echo "load: $(uptime | sed 's/.*load average/load average/')"
