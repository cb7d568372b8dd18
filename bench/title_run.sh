#!/usr/bin/env bash
# title_run.sh -- a racer booted from its own disc to its first title frame, as a player starts
# it. First on the virtual clock, with a picture of every field, to find the field of the first
# frame that shows the title (its title line, x 80-260, y 20-60, lit); then on the real clock,
# headless, RUNS times up to that field, each run timed from the console's start to its end.
# Prints the field, the wall seconds of each run, the best and the median, and the load.
#  bench/title_run.sh DISC PROGRAM [BUILD_DIR] [RUNS]    (default: build/release, 5)
# DISC is the disc's folder under BUILD_DIR/discs, PROGRAM the name its pictures carry.
set -euo pipefail
disc_name=$1
tag=$2
build=${3:-build/release}
runs=${4:-5}
console=$build/console/boot/console
disc=$build/discs/$disc_name
[[ -x $console && -d $disc ]] || { echo "build $build first (console, disc_$disc_name)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=(env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV
      CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_MEMCARD_DIR="$work/cards")

"${base[@]}" CONSOLE_CLOCK=virtual CONSOLE_FRAME_LIMIT=150 CONSOLE_SCREENSHOT_EVERY=1 \
  CONSOLE_SCREENSHOTS="$work/shots" "$console" boot "$disc" > "$work/virtual.txt" 2>&1
# The first picture whose title line (x 80-260, y 20-60) has lit pixels.
field=$(python3 - "$work/shots" "$tag" <<'PY'
import os, struct, sys, zlib
def lit(path):
    data = open(path, 'rb').read()
    w, h, depth, ctype = struct.unpack('>IIBB', data[16:26])
    chans = {2: 3, 6: 4}[ctype]
    idat, at = b'', 8
    while at < len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        if kind == b'IDAT':
            idat += data[at + 8:at + 8 + n]
        at += 12 + n
    raw, stride = zlib.decompress(idat), w * chans
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - chans] if i >= chans else 0
            b, c = prev[i], prev[i - chans] if i >= chans else 0
            p = {0: 0, 1: a, 2: b, 3: (a + b) // 2,
                 4: (lambda p: a if p[0] <= p[1] and p[0] <= p[2] else (b if p[1] <= p[2] else c))(
                     (abs(b - c), abs(a - c), abs(a + b - 2 * c)))}[f]
            line[i] = (line[i] + p) & 0xFF
        rows.append(line)
        prev = line
    return sum(1 for y in range(20, 60) for x in range(80, 260)
               if sum(rows[y][x * chans:x * chans + 3]) > 240)
shots = sorted(f for f in os.listdir(sys.argv[1]) if f.endswith('.png') and '-' + sys.argv[2] + '-' in f)
for f in shots:
    if lit(os.path.join(sys.argv[1], f)) > 300:
        print(int(f.rsplit('-', 1)[1].split('.')[0]))
        break
PY
)
[[ -n $field ]] || { echo "no title frame within 150 fields" >&2; exit 1; }
echo "first title frame: field $field (virtual clock)"

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s.%N)
  "${base[@]}" CONSOLE_CLOCK=real CONSOLE_FRAME_LIMIT="$field" "$console" boot "$disc" \
    > "$work/real.txt" 2>&1
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc -l)")
done
printf 'boot to field %s on the real clock, seconds:' "$field"
printf ' %.3f' "${times[@]}"
echo
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {printf "best %.3f s, median %.3f s\n", t[1], t[int((NR + 1) / 2)]}'
echo "load: $(uptime | sed 's/.*load average/load average/')"
