#!/usr/bin/env bash
# race_load.sh -- loading a race as a player starts one: ZELVO.ELF booted from its own disc
# (zelvo_game), headless on the real clock, START at the title and CROSS through the front end
# into the game seed; the race's load (its track, boat and post-track phases, inside the race
# start) is timed from the seed's "race loading screen" line to the switch to the race, each
# line stamped as it arrives. The bytes those phases read come from a recording run of the same
# script (host folder, "-hdd -sle": each phase writes the bytes it read into its stream). The
# port server's reader is measured on the same machine at the file reader's request size (64 KB,
# the port server benchmark's asynchronous loader on a folder disc), and the race load is set
# against the time that reader needs for the same bytes: the goal is at most twice that. The race
# start alone (to the seed's "race set up" line, before the switch's wait for a vertical blank) is
# given beside it.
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
{
  press 60 START
  for field in 200 300 600 900 1200 1500; do press "$field" CROSS; done
} > "$work/script.txt"
base=(env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV
      -u CONSOLE_SCREENSHOTS CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless
      CONSOLE_INPUT_SCRIPT="$work/script.txt" CONSOLE_FRAME_LIMIT=1400)

# 1. The bytes of the three phases: a recording host run (modules and image from a host folder).
mkdir -p "$work/root/modules2"
cp "$disc/ZELVO.IMG" "$work/root/zelvo.img"
cp "$disc/MODULES2/ZELVO_R.IRX" "$work/root/modules2/zelvo_r.irx"
for f in ioprp280.img sio2man.irx mtapman.irx padman.irx libsd.irx sdrdrv.irx mcman.irx mcserv.irx; do
  printf 'CONSOLE STAND-IN MODULE\n' > "$work/root/modules2/$f"
done
"${base[@]}" CONSOLE_CLOCK=virtual CONSOLE_MEMCARD_DIR="$work/cards-record" \
  CONSOLE_HOST_ROOT="$work/root" "$console" boot "$record" -hdd -sle > "$work/record.txt" 2>&1
screen=$(grep -m1 'STATEMGR: race loading screen: ' "$work/record.txt" || true)
[[ $screen =~ track\ ([0-9]+),\ boat\ ([0-9]+) ]] ||
  { cat "$work/record.txt" >&2; echo "the recording run did not reach the race" >&2; exit 1; }
track=${BASH_REMATCH[1]} boat=${BASH_REMATCH[2]}
bytes=0
for lin in "$(printf 'track_%02d.lin' "$track")" "$(printf 'boat_%02d.lin' "$boat")" \
    "$(printf 'track_%02d_post.lin' "$track")"; do
  [[ -f $work/root/$lin ]] || { echo "the recording run wrote no $lin" >&2; exit 1; }
  size=$(stat -c %s "$work/root/$lin")
  echo "phase $lin: $size bytes"
  bytes=$((bytes + size))
done
echo "race load of track $track, boat $boat: $bytes bytes in three phases"

# 2. The race load from the disc on the real clock, each output line stamped on arrival.
stamp() {
  python3 -c '
import subprocess, sys, time
start = setup = end = None
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
for raw in p.stdout:
    now = time.monotonic()
    line = raw.decode("latin-1")
    if start is None and "STATEMGR: race loading screen: " in line:
        start = now
    elif start is not None and setup is None and "STATEMGR: race set up" in line:
        setup = now
    elif start is not None and end is None and "STATEMGR: Switching to STATEMGR_RACE mode!" in line:
        end = now
p.wait()
if start is None or setup is None or end is None:
    sys.exit("no race load seen")
print("%.4f %.4f" % (end - start, setup - start))
' "$@"
}
times=() starts=()
for ((i = 0; i < runs; i++)); do
  read -r total setup < <(stamp stdbuf -oL "${base[@]}" CONSOLE_CLOCK=real \
    CONSOLE_MEMCARD_DIR="$work/cards-$i" "$console" boot "$disc")
  times+=("$total") starts+=("$setup")
done
printf 'race load from the disc on the real clock, seconds:'
printf ' %s' "${times[@]}"
echo
printf 'of which the race start, seconds:'
printf ' %s' "${starts[@]}"
echo
best=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
sbest=$(printf '%s\n' "${starts[@]}" | sort -n | head -1)
smedian=$(printf '%s\n' "${starts[@]}" | sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')

# 3. The port server's reader at 64 KB requests, and the goal.
"$reader" --benchmark_filter='BM_ReadThroughLoader/bytes:65536/latency_us:0' \
  --benchmark_out="$work/reader.json" --benchmark_out_format=json > "$work/reader.txt" 2>&1
rate=$(python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "bytes_per_second" in b]
print(runs[0]["bytes_per_second"] if runs else "")' "$work/reader.json")
[[ -n $rate ]] || { echo "the reader benchmark gave no rate" >&2; exit 1; }
awk -v b="$bytes" -v r="$rate" -v best="$best" -v med="$median" -v sbest="$sbest" \
    -v smed="$smedian" 'BEGIN {
  t = b / r
  printf "port server reader at 64 KB: %.1f MB/s, %.4f s for the same bytes\n", r / 1048576, t
  printf "race load best %.4f s, median %.4f s: %.2fx / %.2fx the reader (goal: at most 2x)\n",
         best, med, best / t, med / t
  printf "race start best %.4f s, median %.4f s: %.2fx / %.2fx the reader\n", sbest, smed,
         sbest / t, smed / t
}'
echo "load: $(uptime | sed 's/.*load average/load average/')"
