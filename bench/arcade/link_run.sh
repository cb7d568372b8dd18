#!/usr/bin/env bash
# link_run.sh -- N linked cabinets on one host: `board` processes on the real clock, each on the
# segment as cabinet k (BOARD_NET_ID) with a copy of one game disk and a battery RAM whose Car
# Color option is k, its place on the link. Each one's net trace goes to cabK.log; at the end a
# line a cabinet: host CPU per board second and the frames it heard from each of the others.
#
#  bench/arcade/link_run.sh [-n N] [-s SECONDS] [--image cabinet|game|load] [--rate FRAMES]
#                           [--tourney MASK[:JOIN[:COIN]]] [--play] [--shots EVERY]
#                           [--headless] [--no-trace] [--out DIR] [BUILD_DIR]
#
#  -n N          cabinets, 1-8 (default 3)
#  -s SECONDS    board seconds each runs (default 10; 0: until closed, with windows)
#  --image game  the image with the race game linked, on its game disk
#  --image load  tests/board's test image sending --rate broadcast frames of 180 bytes a second
#                (default 200) instead of the cabinet's image
#  --tourney T   every battery RAM holds a tournament set up for the slots of mask T (join
#                mode 0 Any, 1 Remote, 2 Quick; coin mode 1 free play), as after a "Save"
#  --play        each cabinet's player (--image game): three coins and a start a second
#                apart from retrace 900 (after the wheel check), the first track, car and
#                automatic; cabinet 0 holds the gas from retrace 2220, the others let their
#                cars roll
#  --shots EVERY each cabinet's every EVERY-th picture in DIR/shotsK (with --out)
#  --headless    no windows even when a display exists
#  --no-trace    no net trace (for timing: a trace line a frame costs more than the frame); the
#                load image's own last line then gives what each heard
#  --out DIR     keep the logs, disks and battery RAMs there (default: a temporary folder)
#  BUILD_DIR     default build/release
# LINK_PORT sets the segment's first UDP port (default 47110).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
n=3 seconds=10 image=cabinet rate=200 out= headless= trace=net tourney= play= shots=
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || headless=1
while [ $# -gt 0 ]; do
  case $1 in
    -n) n=$2; shift 2 ;;
    -s) seconds=$2; shift 2 ;;
    --image) image=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --tourney) tourney=$2; shift 2 ;;
    --play) play=1; shift ;;
    --shots) shots=$2; shift 2 ;;
    --headless) headless=1; shift ;;
    --no-trace) trace=; shift ;;
    --out) out=$2; shift 2 ;;
    -*) echo "link_run: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-$root/build/release}
case $n in [1-8]) ;; *) echo "link_run: -n takes 1-8 cabinets" >&2; exit 2 ;; esac
case $image in cabinet|game|load) ;; *) echo "link_run: --image is cabinet, game or load" >&2; exit 2 ;; esac
if [ "$seconds" = 0 ] && [ -n "$headless" ]; then
  echo "link_run: -s 0 runs until the windows close; headless it needs a length" >&2
  exit 2
fi
board=$build/board/board mkcabbram=$build/tools/mkcabbram/mkcabbram
if [ "$image" = cabinet ]; then
  program=$build/cabinet/cabinet disk=$build/discs/cabinet.img
elif [ "$image" = game ]; then
  program=$build/cabinet/cabinet_game disk=$build/discs/cabinet_game.img
else
  program=$build/tests/board/board_test_image disk=
fi
for f in "$board" "$mkcabbram" "$program" $disk; do
  if [ ! -e "$f" ]; then
    echo "link_run: no $f (build board, mkcabbram, cabinet and cabvol_cabinet first)" >&2
    exit 1
  fi
done
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

video=window
[ -n "$headless" ] && video=headless
limit=
[ "$seconds" != 0 ] && limit=$((seconds * 60))
echo "load before: $(uptime)"
pids=()
for ((k = 0; k < n; k++)); do
  bram=(--field "0x17:7-9=$k")
  [ -n "$tourney" ] && bram+=(--tourney "$tourney")
  "$mkcabbram" "$out/cab$k.bram" "${bram[@]}" > /dev/null
  script=
  if [ -n "$play" ]; then
    script=$out/cab$k.input
    at=$((900 + 60 * k))
    press() { echo "$1 0 press $2"; echo "$(($1 + 6)) 0 release $2"; }
    {
      press $at SELECT; press $((at + 20)) SELECT; press $((at + 40)) SELECT
      echo "$((at + 90)) 0 stick left 0 128"
      press $((at + 100)) SQUARE; press $((at + 230)) UP
      # The car and the gearbox whenever the rounds let the car select begin.
      for j in $(seq 0 15); do press $((at + 330 + 60 * j)) UP; done
      echo "$((at + 1300)) 0 stick left 128 128"
      [ "$k" = 0 ] && echo "$((at + 1320)) 0 press UP"
    } > "$script"
  fi
  args=("$program")
  if [ -n "$disk" ]; then
    cp --sparse=always "$disk" "$out/cab$k.img"
    args+=("$out/cab$k.img")
  fi
  env BOARD_NET_ID=$k BOARD_NET_PEERS="0-$((n - 1))" BOARD_NET_PORT="${LINK_PORT:-47110}" \
    BOARD_BRAM="$out/cab$k.bram" BOARD_TRACE=$trace TESTIMAGE_CASE=net-load TESTIMAGE_NET_RATE="$rate" \
    CONSOLE_CLOCK=real CONSOLE_VIDEO=$video CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$limit" \
    CONSOLE_SCREENSHOTS="${shots:+$out/shots$k}" CONSOLE_SCREENSHOT_EVERY="${shots:-30}" \
    CONSOLE_WAV= CONSOLE_INPUT_SCRIPT="$script" \
    /usr/bin/time -f "TIME %U %S %e" -o "$out/cab$k.time" "$board" "${args[@]}" \
    > "$out/cab$k.out" 2> "$out/cab$k.log" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
echo "load after:  $(uptime)"

printf "%-8s %5s %9s %8s %12s  %s\n" cabinet slot cpu_s wall_s cpu/board_s heard
for ((k = 0; k < n; k++)); do
  if [ -n "$trace" ]; then
    heard=$(awk -v me=$k '/net: cabinet [0-9]+ heard a frame/ { c[$NF]++ }
      END { for (j = 0; j < 8; j++) if (j != me && c[j]) printf " %d from %d", c[j], j }' \
      "$out/cab$k.log")
  else
    heard=$(tail -n 1 "$out/cab$k.out" | sed -n 's/.*heard//p')
  fi
  awk -v k=$k -v s="$seconds" -v heard="$heard" '/^TIME/ {
    cpu = $2 + $3; board_s = s > 0 ? s : $4
    printf "%-8d %5d %9.3f %8.2f %11.3f%%  %s\n", k, k, cpu, $4, 100 * cpu / board_s, heard }' \
    "$out/cab$k.time"
done
exit $status
