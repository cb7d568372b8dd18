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
exec python3 - "$console" "$build/discs" "${COST_MODES:-quiet busy}" "${COST_THREADS:-pool 1}" \
  "${COST_ROUNDS:-1}" "${programs[@]}" <<'PY'
import os, signal, statistics, subprocess, sys, tempfile, time

console, discs, modes, threads = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4].split()
rounds = max(1, int(sys.argv[5]))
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

def load():
    return open("/proc/loadavg").read().split()[0]

def run(name, gs_threads, work):
    disc, game, script, first, last, _ = PROGRAMS[name]
    with open(os.path.join(work, "script.txt"), "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items()
           if k not in ("CONSOLE_GS_FILE", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                        "CONSOLE_WAV", "CONSOLE_SCREENSHOTS", "CONSOLE_GS_THREADS")}
    env.update(CONSOLE_CLOCK="real", CONSOLE_VIDEO="headless", CONSOLE_AUDIO="headless",
               CONSOLE_INPUT_SCRIPT=os.path.join(work, "script.txt"),
               CONSOLE_FRAME_LIMIT=str(last), CONSOLE_PICTURES_FROM=str(first),
               CONSOLE_MEMCARD_DIR=os.path.join(work, f"mc-{time.monotonic_ns()}"))
    if gs_threads != "pool":
        env["CONSOLE_GS_THREADS"] = gs_threads
    cmd = [console, "boot", os.path.join(discs, disc)] + (["-game", game] if game else [])
    log = open(os.path.join(work, "log"), "w+b")
    start = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=log, stderr=subprocess.STDOUT)
    # On the real clock field n comes n / RATE seconds after the start; the window closes a
    # little before the frame limit ends the process.
    def at(field):
        time.sleep(max(0.0, start + field / RATE - time.monotonic()))
        return time.monotonic(), ticks(p.pid)
    try:
        t0, c0 = at(first)
        t1, c1 = at(last - 30)
    except (FileNotFoundError, ProcessLookupError):
        p.wait()
        log.seek(0)
        sys.exit(f"cost_run: {name} ended before its window:\n" +
                 log.read().decode("latin-1")[-2000:])
    p.wait()
    log.seek(0)
    text = log.read().decode("latin-1")
    pictures = None
    for line in text.splitlines():
        if "new pictures in" in line and "from field" in line:
            words = line.split()
            pictures = int(words[words.index("pictures") - 2])
    core = (c1 - c0) / TICK / (t1 - t0)
    shown = pictures * RATE / (last - first + 1) if pictures is not None else float("nan")
    return core, shown

busy = []
def busy_loops(on):
    global busy
    if on and not busy:
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(8)]
    elif not on:
        for b in busy:
            b.send_signal(signal.SIGKILL)
            b.wait()
        busy = []

with tempfile.TemporaryDirectory() as work:
    try:
        for name in sys.argv[6:]:
            if name not in PROGRAMS:
                sys.exit(f"cost_run: no program {name}; one of {' '.join(PROGRAMS)}")
            disc, _, _, first, last, what = PROGRAMS[name]
            print(f"== {name}: {what}, fields {first}-{last - 30} (disc {disc})", flush=True)
            for mode in modes:
                busy_loops(mode == "busy")
                cores = {t: [] for t in threads}
                for r in range(rounds):
                    for t in threads if r % 2 == 0 else threads[::-1]:
                        before = load()
                        core, shown = run(name, t, work)
                        cores[t].append(core)
                        label = "GS pool" if t == "pool" else f"GS_THREADS={t}"
                        print(f"  {mode:5} {label:14} {core:6.3f} of one core per emulated second, "
                              f"{shown:5.2f} new pictures/s (load {before} -> {load()})", flush=True)
                if rounds > 1:
                    medians = "  ".join(f"{'pool' if t == 'pool' else t}: "
                                        f"{statistics.median(cores[t]):.3f}" for t in threads)
                    line = f"  {mode:5} median of {rounds}  {medians}"
                    if "pool" in cores and "1" in cores:
                        ratio = statistics.median(p / o for p, o in zip(cores["pool"], cores["1"]))
                        line += f"  pool/1 per pair: {ratio:.2f}"
                    print(line, flush=True)
            busy_loops(False)
    finally:
        busy_loops(False)
PY
