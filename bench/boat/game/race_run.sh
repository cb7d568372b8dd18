#!/usr/bin/env bash
# race_run.sh -- a race as a player runs it, the whole process on the real clock: ZELVO.ELF
# booted from its own disc (zelvo_game) headless, START at the title, CROSS through the front end
# to the default track and boat, one player against fifteen computer boats, the stick held
# forward and swung left and right. From a few seconds into the race, for WINDOW seconds, it
# takes the process's CPU time (user + system, every thread, from /proc) and the main thread's,
# and sets them against the emulated seconds, which on the real clock are the wall's. The game's
# frame counter, which the HUD's lines carry, gives the frames it drew per second from GO! to
# the first checkpoint (29.97 when it holds its frame rate: one frame every second field), and
# the GS stand-in's count of new pictures (one a game frame: the race draws into the buffer it
# does not show) gives the same from field 1,600 (some 6 s into the race) to the end, wherever
# the route puts the checkpoint. A
# second run of the same script records the window with perf and splits the samples into the GS
# stand-in's (its pipe and row-worker threads, and its code on the other threads) and everything
# else (the main thread's game, engine and console stand-ins, the sound processor's stand-in),
# which is set against the goal of under 10% of one core per emulated second; the perf data is
# deleted.
#  bench/boat/game/race_run.sh [BUILD_DIR] [WINDOW]    (default: build/release, 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
window=${2:-20}
console=$build/console/boot/console
disc=$build/discs/zelvo_game
[[ -x $console && -d $disc ]] || { echo "build $build first (console, disc_zelvo_game)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
press() { printf '%d 0 press %s\n%d 0 release %s\n' "$1" "$2" $(($1 + 4)) "$2"; }
# The race starts near field 1,250 on this script (about 20 s on the real clock), its first
# checkpoint comes some 43 s after GO! at the full frame rate (1,273 game frames); the run
# lasts past both, with room for a slower rate.
fields=$((4500 + 60 * window))
pictures_from=1600
{
  press 60 START
  for field in 200 300 600 900 1200 1500; do press "$field" CROSS; done
  echo "1230 0 stick left 128 0"
  for ((f = 1400; f < fields; f += 240)); do
    echo "$f 0 stick left 40 0"
    echo "$((f + 60)) 0 stick left 128 0"
    echo "$((f + 120)) 0 stick left 216 0"
    echo "$((f + 180)) 0 stick left 128 0"
  done
} > "$work/script.txt"
# The programs' output line by line: written to a pipe, it would come in blocks seconds apart,
# and the HUD lines' times with it.
base=(stdbuf -oL env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV
      -u CONSOLE_SCREENSHOTS CONSOLE_CLOCK=real CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless
      CONSOLE_INPUT_SCRIPT="$work/script.txt" CONSOLE_FRAME_LIMIT="$fields"
      CONSOLE_PICTURES_FROM="$pictures_from")

# One run: the console's output read as it arrives, each line stamped; from the race's start +
# LEAD seconds for WINDOW seconds the process's and its main thread's CPU ticks are read from
# /proc, or with PERF set perf records the process over that window. The game's own frame rate
# comes from the HUD's lines, which carry the game's frame counter: from "GO!" to the next line
# (the first checkpoint), game frames per wall second. Prints "key value" lines.
measure() {
  python3 - "$window" "${PERF:-}" "$work" "$@" <<'PY'
import os, re, subprocess, sys, threading, time
window, perf, work = float(sys.argv[1]), sys.argv[2], sys.argv[3]
cmd = sys.argv[4:]
lead = 6.0
tick = os.sysconf("SC_CLK_TCK")
def ticks(path):
    with open(path) as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])
start = time.monotonic()
p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
lines = []
raced = threading.Event()
def read():
    for raw in p.stdout:
        line = raw.decode("latin-1")
        lines.append((time.monotonic(), line))
        if "STATEMGR: Switching to STATEMGR_RACE mode!" in line:
            raced.set()
    raced.set()
reader = threading.Thread(target=read, daemon=True)
reader.start()
raced.wait()
race = next((t for t, l in lines if "STATEMGR: Switching to STATEMGR_RACE mode!" in l), None)
if race is None:
    p.wait()
    sys.stderr.write("".join(l for _, l in lines[-40:]))
    sys.exit("race_run: the run did not reach the race")
time.sleep(max(0.0, race + lead - time.monotonic()))
t0 = time.monotonic()
if perf:
    open(os.path.join(work, "pid"), "w").write(str(p.pid))
    subprocess.run(["perf", "record", "-q", "-F", "999", "-p", str(p.pid), "-o", perf, "--",
                    "sleep", str(window)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t1 = time.monotonic()
else:
    a, am = ticks(f"/proc/{p.pid}/stat"), ticks(f"/proc/{p.pid}/task/{p.pid}/stat")
    time.sleep(window)
    t1 = time.monotonic()
    b, bm = ticks(f"/proc/{p.pid}/stat"), ticks(f"/proc/{p.pid}/task/{p.pid}/stat")
p.wait()
reader.join()
text = "".join(l for _, l in lines)
open(os.path.join(work, "run.log"), "w").write(text)
for _, l in lines:
    if "STATEMGR: race loading screen: " in l:
        print("race " + l.split("race loading screen: ", 1)[1].strip().replace(" ", "_"))
        break
hud = [(t, m.group(1), int(m.group(2))) for t, l in lines
       for m in [re.search(r"HUD: (.*) at frame (\d+)", l)] if m]
go = next((i for i, h in enumerate(hud) if h[1] == "GO!"), None)
if go is not None and go + 1 < len(hud) and hud[go + 1][0] > hud[go][0]:
    (ta, _, fa), (tb, what, fb) = hud[go], hud[go + 1]
    print("frames %d %.3f %s" % (fb - fa, tb - ta, what.replace(" ", "_")))
m = re.search(r"gs: from field (\d+): (\d+) new pictures in (\d+) fields presented", text)
if m:
    print("pictures %s %s %s" % m.groups())
print("race_at_s %.3f" % (race - start))
print("window_s %.3f" % (t1 - t0))
if not perf:
    print("cpu_s %.3f" % ((b - a) / tick))
    print("main_s %.3f" % ((bm - am) / tick))
print("race_over %d" % ("STATEMGR: race over" in text))
PY
}

echo "load before: $(uptime | sed 's/.*load average/load average/')"
declare -A m
while read -r k v; do m[$k]=$v; done < <(measure "${base[@]}" CONSOLE_MEMCARD_DIR="$work/cards" \
  "$console" boot "$disc")
read -r frames seconds upto <<< "${m[frames]:-0 0 none}"
read -r pfrom pictures presented <<< "${m[pictures]:-0 0 0}"
echo "race ${m[race]:-?} started ${m[race_at_s]} s after boot; window ${m[window_s]} s from" \
  "6 s into the race; race over inside the run: ${m[race_over]}"
awk -v c="${m[cpu_s]}" -v mt="${m[main_s]}" -v w="${m[window_s]}" -v n="$frames" \
  -v s="$seconds" -v u="$upto" -v pf="$pfrom" -v p="$pictures" -v pp="$presented" -v lim="$fields" 'BEGIN {
  printf "whole process: %.1f%% of one core per emulated second (main thread %.1f%%, other threads %.1f%%)\n",
         100 * c / w, 100 * mt / w, 100 * (c - mt) / w
  if (s > 0)
    printf "game frames from GO! to %s: %d in %.2f s, %.2f a second (every frame drawn: 29.97)\n",
           u, n, s, n / s
  else
    print "game frames: no HUD line after GO! within the run"
  # Fields pf to lim, both presented; the field count keeps pace with the wall, merged edges are
  # not presented.
  if (pf > 0)
    printf "new pictures in fields %d to %d: %d in %.2f s, %.2f a second (%d of the %d fields presented)\n",
           pf, lim, p, (lim - pf + 1) * 1001 / 60000, p * 60000 / 1001 / (lim - pf + 1), pp, lim - pf + 1
}'
if command -v perf > /dev/null; then
  PERF=$work/perf.data measure "${base[@]}" CONSOLE_MEMCARD_DIR="$work/cards-perf" \
    "$console" boot "$disc" > /dev/null
  # Samples by thread and symbol. A thread most of whose samples are the GS stand-in's (its
  # pipe thread and row workers) is the GS stand-in's with all its samples, the kernel's waking
  # and sleeping included; elsewhere only the GS stand-in's own symbols count as its share. The
  # main thread, which draws the batch a transfer leaves with the workers, is never taken whole.
  perf report -i "$work/perf.data" --no-children --sort pid,sym --stdio 2> /dev/null |
    python3 -c '
import re, sys
cpu, window, main = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
rows = []
for line in sys.stdin:
    m = re.match(r"\s*([0-9.]+)%\s+(\d+):\S+\s+\[.\]\s+(.*\S)", line)
    if m:
        rows.append((float(m.group(1)), int(m.group(2)), m.group(3)))
gsym = lambda s: "console::hw::gs::" in s or "Vif1Pipe::Run" in s
threads = {}
for v, t, sym in rows:
    a = threads.setdefault(t, [0.0, 0.0, {}])
    a[0] += v
    if gsym(sym):
        a[1] += v
    a[2][sym] = a[2].get(sym, 0.0) + v
total = sum(a[0] for a in threads.values()) or 1.0
core = 100 * cpu / window
whole = lambda t, a: t != main and a[1] > a[0] / 2
gs = sum(a[0] if whole(t, a) else a[1] for t, a in threads.items())
print("perf samples: GS stand-in %.1f%% (its threads and its code elsewhere), the rest %.1f%%" %
      (100 * gs / total, 100 - 100 * gs / total))
print("besides the GS stand-in: %.1f%% of one core per emulated second (GS stand-in %.1f%%);"
      " goal under 10%%" % (core * (1 - gs / total), core * gs / total))
print("threads that are not the GS stand-in'"'"'s, with their largest symbols:")
for t, a in sorted(threads.items(), key=lambda kv: -kv[1][0]):
    if whole(t, a) or a[0] < 0.2:
        continue
    top = sorted(a[2].items(), key=lambda kv: -kv[1])[:6]
    print("  thread %d: %.1f%% of one core; %s" % (t, core * a[0] / total,
          ", ".join("%s %.0f%%" % (k[:48], 100 * v / a[0]) for k, v in top)))
' "${m[cpu_s]}" "${m[window_s]}" "$(cat "$work/pid")"
  rm -f "$work/perf.data" "$work/perf.data.old"
fi
echo "load after: $(uptime | sed 's/.*load average/load average/')"
