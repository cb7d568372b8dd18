#!/usr/bin/env bash
# cost_run.sh -- what each program costs the host as a player runs it: the boat race, each
# classic game in play, the top-down racer with its continue notice up and the launcher's menu,
# each booted from its disc headless on the real clock with an input script. Over a window of
# fields where the program is in the state named, it reads the process's CPU time (user +
# system, every thread, from /proc) and sets it against the emulated seconds (on the real clock,
# the wall's), and counts the new pictures the GS put on screen in the same fields. Each program
# runs paired: with the GS's own pool and with CONSOLE_GS_THREADS=1, first on the machine as it
# is ("quiet") and then beside 8 busy loops of our own ("busy"). The load is printed at every run.
# On a shared machine one run's figure moves by a fifth with the load, so COST_ROUNDS=N repeats
# each pair N times, alternating which goes first, and prints the medians and the median of the
# pairs' ratios (pool over one thread): a ratio above 1 says the pool costs more.
# COST_TOGETHER=1 runs the two of a pair at the same time instead, so both see the same load
# (the machine's changes over a minute move runs that follow each other apart; runs side by side
# move together): with many rounds the median ratio is steady to a few hundredths.
# COST_BASE=DIR pairs each run with the same run of another build (its console and discs under
# DIR, as in a build tree), for a before and after: the ratio is this build over DIR's.
#  bench/cost_run.sh [BUILD_DIR] [PROGRAM...]
# PROGRAM is one of boat kelvrin kelvrint scorvale notice plovzek tarnvelo menu (default all).
# COST_MODES (default "quiet busy") and COST_THREADS (default "pool 1") narrow the runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
shift || true
console=$build/console/boot/console
[[ -x $console ]] || { echo "cost_run: no console under $build (build the release preset)" >&2; exit 2; }
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || programs=(boat kelvrin kelvrint scorvale notice plovzek tarnvelo menu)
base=${COST_BASE:-}
if [[ -n $base && ! -x $base/console/boot/console ]]; then
  echo "cost_run: no console under COST_BASE=$base" >&2
  exit 2
fi
BENCH_DIR="$root/bench" exec python3 - "$console" "$build/discs" "${COST_MODES:-quiet busy}" "${COST_THREADS:-pool 1}" \
  "${COST_ROUNDS:-1}" "${COST_TOGETHER:-0}" "$base" "${programs[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from machine_load import busy_loops, load

console, discs, modes, threads = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4].split()
rounds = max(1, int(sys.argv[5]))
together = sys.argv[6] not in ("", "0")
base = sys.argv[7]
names = sys.argv[8:]
RATE = 60000 / 1001
TICK = os.sysconf("SC_CLK_TCK")

def press(field, button, hold=4):
    return f"{field} 0 press {button}\n{field + hold} 0 release {button}\n"

def swings(first, last, down, up):
    return "".join(f"{f} 0 press {down}\n{f + 80} 0 release {down}\n"
                   f"{f + 120} 0 press {up}\n{f + 200} 0 release {up}\n"
                   for f in range(first, last, 240))

def boat_script(last):
    s = press(60, "START") + "".join(press(f, "CROSS") for f in (200, 300, 600, 900, 1200, 1500))
    s += "1230 0 stick left 128 0\n"
    for f in range(1400, last, 240):
        s += (f"{f} 0 stick left 40 0\n{f + 60} 0 stick left 128 0\n"
              f"{f + 120} 0 stick left 216 0\n{f + 180} 0 stick left 128 0\n")
    return s

# name: disc, -game argument, input script, window's first and last field, what it shows.
# The boat race starts near field 1,250 on its script; the top-down racer's race (the pedal
# held) runs to its timer's end near field 3,650, and its continue notice then stays up for 600
# fields, to near field 4,240.
PROGRAMS = {
    "boat": ("zelvo_game", None, boat_script(3200), 1600, 2800, "the boat race, 16 boats"),
    "kelvrin": ("kelvrin", "kelvrin", "[kelvrin]\n" + press(30, "START"), 600, 1200,
                "the off-road race"),
    "kelvrint": ("kelvrin", "kelvrint", "[kelvrin]\n" + press(30, "START"), 600, 1200,
                 "the off-road race, second board"),
    "scorvale": ("scorvale", None, "[scorvale]\n" + press(30, "START") + "40 0 press R1\n",
                 120, 360, "the top-down race"),
    "notice": ("scorvale", None, "[scorvale]\n" + press(30, "START") + "40 0 press R1\n",
               3750, 4230, "the top-down racer, continue notice up"),
    "plovzek": ("plovzek", None, "[plovzek]\n" + press(300, "START") + press(420, "START") +
                press(460, "CROSS") + swings(480, 1800, "LEFT", "RIGHT"), 600, 1200,
                "the tube race"),
    "tarnvelo": ("tarnvelo", None, "[tarnvelo]\n" + press(300, "START") + press(420, "START") +
                 press(460, "CROSS") + "470 0 press R1\n" + swings(480, 1800, "LEFT", "RIGHT"),
                 600, 1200, "the polygon driving race"),
    "menu": ("demo", None, "", 600, 1200, "the launcher's menu"),
}

def ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])

class Run:
    """One boot of a program; `build` is (console, discs)."""
    def __init__(self, name, gs_threads, build, work):
        disc, game, script, self.first, self.last, _ = PROGRAMS[name]
        self.name, self.work = name, work
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write(script)
        env = {k: v for k, v in os.environ.items()
               if k not in ("CONSOLE_GS_FILE", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                            "CONSOLE_WAV", "CONSOLE_SCREENSHOTS", "CONSOLE_GS_THREADS")}
        env.update(CONSOLE_CLOCK="real", CONSOLE_VIDEO="headless", CONSOLE_AUDIO="headless",
                   CONSOLE_INPUT_SCRIPT=os.path.join(work, "script.txt"),
                   CONSOLE_FRAME_LIMIT=str(self.last), CONSOLE_PICTURES_FROM=str(self.first),
                   CONSOLE_MEMCARD_DIR=os.path.join(work, f"mc-{time.monotonic_ns()}"))
        if gs_threads != "pool":
            env["CONSOLE_GS_THREADS"] = gs_threads
        cmd = [build[0], "boot", os.path.join(build[1], disc)] + (["-game", game] if game else [])
        self.log = open(os.path.join(work, "log"), "w+b")
        self.start = time.monotonic()
        self.p = subprocess.Popen(cmd, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.marks = []

    def mark(self):
        try:
            self.marks.append((time.monotonic(), ticks(self.p.pid)))
        except (FileNotFoundError, ProcessLookupError):
            self.p.wait()
            self.log.seek(0)
            sys.exit(f"cost_run: {self.name} ended before its window:\n" +
                     self.log.read().decode("latin-1")[-2000:])

    def result(self):
        self.p.wait()
        self.log.seek(0)
        text = self.log.read().decode("latin-1")
        pictures = None
        for line in text.splitlines():
            if "new pictures in" in line and "from field" in line:
                words = line.split()
                pictures = int(words[words.index("pictures") - 2])
        (t0, c0), (t1, c1) = self.marks
        core = (c1 - c0) / TICK / (t1 - t0)
        shown = (pictures * RATE / (self.last - self.first + 1) if pictures is not None
                 else float("nan"))
        return core, shown

def run_all(runs):
    """Runs that started together; each one's window is read at its own fields."""
    # On the real clock field n comes n / RATE seconds after the start; the window closes a
    # little before the frame limit ends the process.
    for field in ("first", "last"):
        for r in sorted(runs, key=lambda r: r.start):
            at = r.first if field == "first" else r.last - 30
            time.sleep(max(0.0, r.start + at / RATE - time.monotonic()))
            r.mark()
    return [r.result() for r in runs]

def quartiles(values):
    if len(values) < 4:
        return f"{min(values):.2f}-{max(values):.2f}"
    q = statistics.quantiles(values, n=4)
    return f"{q[0]:.2f}-{q[2]:.2f}"

def label(kind):
    if kind == "base":
        return "base build"
    return "GS pool" if kind == "pool" else f"GS_THREADS={kind}"

with tempfile.TemporaryDirectory() as work:
    own = (console, discs)
    other = (os.path.join(base, "console/boot/console"), os.path.join(base, "discs"))
    try:
        for name in names:
            if name not in PROGRAMS:
                sys.exit(f"cost_run: no program {name}; one of {' '.join(PROGRAMS)}")
            disc, _, _, first, last, what = PROGRAMS[name]
            print(f"== {name}: {what}, fields {first}-{last - 30} (disc {disc})", flush=True)
            for mode in modes:
                busy_loops(mode == "busy")
                # Each pair: two (kind, threads, build) runs whose ratio is the first's over the
                # second's.
                if base:
                    pairs = [((t, t, own), ("base", t, other)) for t in threads]
                else:
                    pairs = [tuple((t, t, own) for t in threads)]
                for pair in pairs:
                    cores = {kind: [] for kind, _, _ in pair}
                    ratios = []
                    for r in range(rounds):
                        order = pair if r % 2 == 0 else pair[::-1]
                        before = load()
                        got = {}
                        if together:
                            runs = [Run(name, t, b, os.path.join(work, str(i)))
                                    for i, (_, t, b) in enumerate(order)]
                            for (kind, _, _), res in zip(order, run_all(runs)):
                                got[kind] = res
                        else:
                            for i, (kind, t, b) in enumerate(order):
                                got[kind] = run_all([Run(name, t, b, os.path.join(work, str(i)))])[0]
                        for kind, t, _ in pair:
                            core, shown = got[kind]
                            cores[kind].append(core)
                            what_ran = label(kind) + (f" ({label(t)})" if kind == "base" else "")
                            print(f"  {mode:5} {what_ran:14} {core:6.3f} of one core per emulated "
                                  f"second, {shown:5.2f} new pictures/s (load {before} -> "
                                  f"{load()})", flush=True)
                        if len(pair) == 2:
                            ratios.append(got[pair[0][0]][0] / got[pair[1][0]][0])
                    if rounds > 1:
                        medians = "  ".join(f"{kind}: {statistics.median(cores[kind]):.3f}"
                                            for kind, _, _ in pair)
                        line = f"  {mode:5} median of {rounds}  {medians}"
                        if ratios:
                            line += (f"  {pair[0][0]}/{pair[1][0]} per pair: "
                                     f"{statistics.median(ratios):.2f} "
                                     f"(quartiles {quartiles(ratios)})")
                        print(line, flush=True)
            busy_loops(False)
    finally:
        busy_loops(False)
PY
