#!/usr/bin/env bash
# classic_run.sh -- a classic machine's program as a player runs it: its disc booted headless on
# the real clock with an input script, for N fields. Prints host CPU seconds (user + system) per
# emulated second for the whole process (its own times, ended threads included) and for its
# threads by name (sampled from /proc just before the process ends: threads that ended before
# the last sample are missing), the new pictures per emulated second (the game means to draw every
# field once it runs), and, where perf is installed, a second run's split of the samples: the GS
# stand-in's code (console::hw::gs, which draws the layers on the program's own thread and its
# row workers) against everything else. Called by the per-program scripts beside it.
#  bench/classic_run.sh DISC SCRIPT GAMES [BUILD_DIR] [FIELDS]
# SCRIPT is the input script (printf format); GAMES the names passed with -game, one run each,
# or empty for one run of the disc's own program.
# RUN_ARGS, when set, are further boot arguments (shell words) after the disc's.
set -euo pipefail
name=$1
script=$2
games=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
fields=${2:-1200}
console=$build/console/boot/console
disc=$build/discs/$name
if [ ! -x "$console" ] || [ ! -d "$disc" ]; then
  echo "${name}_run: no console or $name disc under $build (build the release preset first)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf "$script" > "$tmp/script.txt"
rate=$(awk 'BEGIN { printf "%.6f", 60000 / 1001 }')
ticks=$(getconf CLK_TCK)
emu=$(awk -v n="$fields" -v r="$rate" 'BEGIN { printf "%.4f", n / r }')

echo "load before: $(uptime)"
for game in ${games:-$name}; do
  gamearg=()
  [ -n "$games" ] && gamearg=(-game "$game")
  rm -rf "$tmp/mc" "$tmp/threads" "$tmp/process"
  env -u CONSOLE_GS_FILE CONSOLE_CLOCK=real CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
    CONSOLE_FRAME_LIMIT="$fields" CONSOLE_SCREENSHOTS= CONSOLE_WAV= \
    CONSOLE_MEMCARD_DIR="$tmp/mc" CONSOLE_INPUT_SCRIPT="$tmp/script.txt" \
    "$console" boot "$disc" "${gamearg[@]}" ${RUN_ARGS:-} > "$tmp/log" 2>&1 &
  pid=$!
  start=$(date +%s.%N)
  # The last sample of every thread's times: name, user + system ticks.
  while kill -0 "$pid" 2> /dev/null; do
    sample=""
    for t in /proc/"$pid"/task/*; do
      [ -r "$t/stat" ] || continue
      line=$(cat "$t/stat" 2> /dev/null) || continue
      tname=$(cat "$t/comm" 2> /dev/null) || continue
      rest=${line##*) }
      set -- $rest
      sample+="$(basename "$t") ${tname// /_} $(( ${12} + ${13} ))"$'\n'
    done
    [ -n "$sample" ] && printf "%s" "$sample" > "$tmp/threads"
    # The process's own times count the threads that have already ended too.
    if line=$(cat /proc/"$pid"/stat 2> /dev/null); then
      rest=${line##*) }
      set -- $rest
      echo $(( ${12} + ${13} )) > "$tmp/process"
    fi
    sleep 0.05
  done
  wait "$pid" || true
  wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
  pictures=$(sed -n 's/.*gs: \([0-9]*\) new pictures in .*/\1/p' "$tmp/log" | tail -1)
  echo "== $game: $fields fields ($emu emulated s), wall ${wall} s, ${pictures:-0} new pictures ($(awk -v p="${pictures:-0}" -v e="$emu" 'BEGIN { printf "%.2f", p / e }')/emulated s)"
  # The program's own lines the caller asks for (RUN_SHOW, a grep pattern), the last of them.
  [ -n "${RUN_SHOW:-}" ] && { grep -e "$RUN_SHOW" "$tmp/log" | tail -1 | sed 's/^/  /' || true; }
  awk -v tk="$ticks" -v e="$emu" -v main="$pid" -v proc="$(cat "$tmp/process" 2> /dev/null)" '
    { by[$2] += $3; all += $3; if ($1 == main) m += $3 }
    END {
      # The threads alive at the last sample miss those that ended before it.
      if (proc != "" && proc + 0 > all) all = proc
      printf "  whole process     %6.2f%% of one core per emulated second\n", 100 * all / tk / e
      printf "  main thread       %6.2f%%\n", 100 * m / tk / e
      for (n in by) printf "  threads %-10s %6.2f%%\n", n, 100 * by[n] / tk / e
    }' "$tmp/threads"
  if command -v perf > /dev/null; then
    rm -rf "$tmp/mc"
    env -u CONSOLE_GS_FILE CONSOLE_CLOCK=real CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
      CONSOLE_FRAME_LIMIT="$fields" CONSOLE_SCREENSHOTS= CONSOLE_WAV= \
      CONSOLE_MEMCARD_DIR="$tmp/mc" CONSOLE_INPUT_SCRIPT="$tmp/script.txt" \
      perf record -q -o "$tmp/perf.data" "$console" boot "$disc" "${gamearg[@]}" ${RUN_ARGS:-} \
      > /dev/null 2>&1 || true
    perf report -i "$tmp/perf.data" --no-children --sort symbol --stdio 2> /dev/null |
      awk '/^ *[0-9.]+%/ { v = $1; sub("%", "", v); if ($0 ~ /console::hw::gs::/) gs += v;
                           else rest += v }
           END { printf "  perf samples: GS stand-in %.1f%%, the rest %.1f%%\n", gs, rest }'
  fi
done
echo "load after:  $(uptime)"
