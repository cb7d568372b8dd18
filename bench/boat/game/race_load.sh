#!/usr/bin/env bash
# race_load.sh -- loading a race as a player starts one: ZELVO.ELF booted from its own disc
# (zelvo_game), headless on the real clock, START at the title and CROSS through the front end
# into the game seed, for two races:
#   - "streamed": track 4 on boat 4, whose three phases the disc carries as recorded streams
#     (one sequential read each);
#   - "loose": track 10 on boat 8, which the disc has no streams for, so each phase reads its
#     files from the data image one by one.
# Each output line is stamped as it arrives. The race's load, its track, boat and post-track
# phases, is race_Start: from the seed's "race loading screen shown" line to its "race set up"
# line. Given beside it: the loading screen's set-up before it (from "race loading screen: ", the
# race picture composed from three pictures of the image) and the switch to the race after it
# (the go handshake, the sound fades and the mode switch's wait for a vertical blank, no loading).
# The bytes the phases read come from a recording run of the same script (host folder,
# "-hdd -sle": each phase writes the bytes it read into its stream). The port server's reader is
# measured on the same machine at the boat racer's stream request size, 32 KB (the asynchronous
# loader of the port server benchmark on a folder disc), before and after each race's runs, so
# that a load that changes meanwhile moves both sides; the load is set against the time that
# reader (the mean of the two rates) needs for the same bytes: the goal is at most twice that.
# The bytes are the streams' alone: the sound banks' sample data (about 620 KB a race), which
# the phases read from the image straight into sound memory, is not counted.
#  bench/boat/game/race_load.sh [BUILD_DIR] [RUNS]    (default: build/release, 5)
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
console=$build/console/boot/console
disc=$build/discs/zelvo_game
record=$build/discs/zelvo_record
reader=$build/bench/portserver/portserver_server_bench
for need in "$console" "$disc/ZELVO.IMG" "$record/ZELVO.ELF" "$reader"; do
  [[ -e $need ]] || { echo "build $build first (console, disc_zelvo_game, disc_zelvo_record," \
    "portserver_server_bench): no $need" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
press() { printf '%d 0 press %s\n%d 0 release %s\n' "$1" "$2" $(($1 + 4)) "$2"; }
script() {
  press 60 START
  if [[ $1 == streamed ]]; then
    press 500 RIGHT
    press 510 RIGHT
    press 850 LEFT
  fi
  for field in 200 300 600 900 1200 1500; do press "$field" CROSS; done
}
base=(env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV
      -u CONSOLE_SCREENSHOTS CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=1400)

# The port server's reader: bytes per second at a request size.
rate_at() {
  "$reader" --benchmark_filter="BM_ReadThroughLoader/bytes:$1/latency_us:0" \
    --benchmark_out="$work/reader$1.json" --benchmark_out_format=json > "$work/reader$1.txt" 2>&1
  python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "bytes_per_second" in b]
print(runs[0]["bytes_per_second"] if runs else "")' "$work/reader$1.json"
}

stamp() {
  python3 -c '
import subprocess, sys, time
marks = ["STATEMGR: race loading screen: ", "STATEMGR: race loading screen shown",
         "STATEMGR: race set up", "STATEMGR: Switching to STATEMGR_RACE mode!"]
at = []
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
for raw in p.stdout:
    now = time.monotonic()
    if len(at) < len(marks) and marks[len(at)] in raw.decode("latin-1"):
        at.append(now)
p.wait()
if len(at) < len(marks):
    sys.exit("no race load seen")
# the phases, the loading screen before them, the switch after them, all of it
print("%.4f %.4f %.4f %.4f" % (at[2] - at[1], at[1] - at[0], at[3] - at[2], at[3] - at[0]))
' "$@"
}

best() { printf '%s\n' "$@" | sort -n | head -1; }
median() { printf '%s\n' "$@" | sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

rate64=$(rate_at 65536)
before=$(rate_at 32768)
[[ -n $before && -n $rate64 ]] || { echo "the reader benchmark gave no rate" >&2; exit 1; }
awk -v r="$before" -v r64="$rate64" 'BEGIN {
  printf "port server reader: %.1f MB/s at 32 KB requests (%.1f MB/s at 64 KB)\n", r / 1048576, r64 / 1048576
}'

for race in streamed loose; do
  script "$race" > "$work/script-$race.txt"
  # 1. The bytes of the three phases: a recording host run (modules and image from a host folder).
  root=$work/root-$race
  mkdir -p "$root/modules2"
  cp "$disc/ZELVO.IMG" "$root/zelvo.img"
  cp "$disc/MODULES2/ZELVO_R.IRX" "$root/modules2/zelvo_r.irx"
  for f in ioprp280.img sio2man.irx mtapman.irx padman.irx libsd.irx sdrdrv.irx mcman.irx mcserv.irx; do
    printf 'CONSOLE STAND-IN MODULE\n' > "$root/modules2/$f"
  done
  "${base[@]}" CONSOLE_INPUT_SCRIPT="$work/script-$race.txt" CONSOLE_CLOCK=virtual \
    CONSOLE_MEMCARD_DIR="$work/cards-record-$race" CONSOLE_HOST_ROOT="$root" \
    "$console" boot "$record" -hdd -sle > "$work/record-$race.txt" 2>&1
  screen=$(grep -m1 'STATEMGR: race loading screen: ' "$work/record-$race.txt" || true)
  [[ $screen =~ track\ ([0-9]+),\ boat\ ([0-9]+) ]] ||
    { cat "$work/record-$race.txt" >&2; echo "the recording run did not reach the race" >&2; exit 1; }
  track=${BASH_REMATCH[1]} boat=${BASH_REMATCH[2]}
  bytes=0 sizes=()
  for lin in "$(printf 'track_%02d.lin' "$track")" "$(printf 'boat_%02d.lin' "$boat")" \
      "$(printf 'track_%02d_post.lin' "$track")"; do
    [[ -f $root/$lin ]] || { echo "the recording run wrote no $lin" >&2; exit 1; }
    size=$(stat -c %s "$root/$lin")
    sizes+=("$lin $size")
    bytes=$((bytes + size))
  done
  rm -rf "$root"

  # 2. The race load from the disc on the real clock.
  phases=() screens=() switches=() totals=()
  for ((i = 0; i < runs; i++)); do
    read -r phase screen_s switch total < <(stamp stdbuf -oL "${base[@]}" \
      CONSOLE_INPUT_SCRIPT="$work/script-$race.txt" CONSOLE_CLOCK=real \
      CONSOLE_MEMCARD_DIR="$work/cards-$race-$i" "$console" boot "$disc")
    phases+=("$phase") screens+=("$screen_s") switches+=("$switch") totals+=("$total")
  done
  after=$(rate_at 32768)
  [[ -n $after ]] || { echo "the reader benchmark gave no rate" >&2; exit 1; }
  rate=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.0f", (a + b) / 2 }')
  echo
  echo "$race race: track $track, boat $boat, $bytes bytes in three phases (${sizes[*]})"
  awk -v a="$before" -v b="$after" 'BEGIN {
    printf "reader at 32 KB before and after the runs: %.1f and %.1f MB/s\n", a / 1048576, b / 1048576
  }'
  before=$after
  printf 'race load (the three phases), seconds:'
  printf ' %s' "${phases[@]}"
  echo
  awk -v b="$bytes" -v r="$rate" -v best="$(best "${phases[@]}")" -v med="$(median "${phases[@]}")" \
      -v sb="$(best "${screens[@]}")" -v sm="$(median "${screens[@]}")" \
      -v wb="$(best "${switches[@]}")" -v wm="$(median "${switches[@]}")" \
      -v tb="$(best "${totals[@]}")" -v tm="$(median "${totals[@]}")" 'BEGIN {
    t = b / r
    printf "reader at 32 KB: %.4f s for the same bytes\n", t
    printf "race load best %.4f s, median %.4f s: %.2fx / %.2fx the reader (goal: at most 2x)\n",
           best, med, best / t, med / t
    printf "loading screen before it: best %.4f s, median %.4f s\n", sb, sm
    printf "switch to the race after it: best %.4f s, median %.4f s\n", wb, wm
    printf "all of it: best %.4f s, median %.4f s: %.2fx / %.2fx the reader\n", tb, tm, tb / t, tm / t
  }'
done
echo "load: $(uptime | sed 's/.*load average/load average/')"
