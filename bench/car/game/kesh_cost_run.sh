#!/usr/bin/env bash
# kesh_cost_run.sh -- what the car racer's start prompt, its main menu and its in-game loading
# page cost the host, booted from its folder disc (kesh_game) headless on the real clock as a
# player runs it:
#  prompt  the start prompt left alone over fields 60-600: the process's CPU time per second
#          (every thread, from /proc), the GS stand-in's share of it (perf's samples in its
#          code, where perf runs) and the rest, and the pictures put on screen per second;
#  menu    CROSS at the prompt, past the 3 s logo, the intro movie, its splash page and the
#          title the main menu (its 3D buttons, the scrolling background and the labels) left
#          alone over fields 560-1100, measured as the prompt is;
#  load    CROSS at the prompt, the main menu and the set-up page start a track load under the
#          in-game page: from the mode change that starts it ("mode: 0x80 -> 0x40000") to the one
#          that ends it
#          ("0x40000 -> 0x200000"), each thread's CPU share, and (in a second boot that keeps
#          every picture, on /dev/shm) the fields that got a new picture against those passed.
# The main thread loads while the page draws on the loading thread, which the page starts and
# ends: it is the thread that comes and goes inside the load (the threads are read every 10 ms).
# Its share of a core over the load is the page's cost; perf's samples of it give the GS
# stand-in's part (the page's sprites are drawn on the thread that sends them) and the rest. The
# GS's own threads are among the others: the busiest of them and their sum are printed beside. Each runs on the machine as it is ("quiet") and beside 8 busy
# loops ("busy"); the load average is printed with every figure. RUNS (default 3) boots each.
#  bench/car/game/kesh_cost_run.sh [BUILD_DIR] [RUNS] [MODES]
#  (default: build/release, 3, "quiet busy"; PARTS="prompt menu load" picks the measures)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
modes=${3:-quiet busy}
console=$build/console/boot/console
disc=$build/discs/kesh_game
[[ -x $console && -d $disc ]] || { echo "build $build first (console, disc_kesh_game)" >&2; exit 2; }
BENCH_DIR="$root/bench" exec python3 - "$console" "$disc" "$runs" "$modes" <<'PY'
import os, statistics, subprocess, sys, tempfile, threading, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from machine_load import busy_loops, load

console, disc, runs, modes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split()
parts = os.environ.get("PARTS", "prompt menu load").split()
RATE = 60000 / 1001
LOAD_FROM, LOAD_TO = b"mode: 0x80 -> 0x40000 ", b"mode: 0x40000 -> 0x200000 "

def tasks(pid):
    """CPU seconds of each thread of the process, by thread id (schedstat: nanoseconds, where
    stat's ticks are too coarse for a load of a fraction of a second)."""
    out = {}
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return out
    for tid in threads:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                out[int(tid)] = int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out

def boot(work, script, limit, extra=None, log=subprocess.PIPE, wrap=()):
    with open(os.path.join(work, "script.txt"), "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items()
           if k not in ("CONSOLE_GS_FILE", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                        "CONSOLE_WAV", "CONSOLE_SCREENSHOTS", "CONSOLE_GS_THREADS")}
    env.update(CONSOLE_CLOCK="real", CONSOLE_VIDEO="headless", CONSOLE_AUDIO="headless",
               CONSOLE_INPUT_SCRIPT=os.path.join(work, "script.txt"),
               CONSOLE_FRAME_LIMIT=str(limit),
               CONSOLE_MEMCARD_DIR=os.path.join(work, f"mc-{time.monotonic_ns()}"))
    env.update(extra or {})
    # stdbuf preloads its library, which a sanitizer build would otherwise refuse to run after.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return subprocess.Popen([*wrap, "stdbuf", "-oL", console, "boot", disc], env=env,
                            stdout=log, stderr=subprocess.STDOUT)

def child(pid):
    """The process `pid` started (a wrapper's console), waiting for it; pid itself without."""
    for _ in range(500):
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                kids = f.read().split()
            if kids:
                return int(kids[0])
        except FileNotFoundError:
            return pid
        time.sleep(0.01)
    return pid

def shares(before, after, seconds, main):
    """The main thread's share of a core, the busiest other one's and the others' sum."""
    delta = {t: (after.get(t, 0) - before.get(t, 0)) / seconds for t in after}
    others = sorted((v for t, v in delta.items() if t != main), reverse=True)
    return delta.get(main, 0.0), (others[0] if others else 0.0), sum(others)

def gs_share(p, seconds, work):
    """The GS stand-in's share of the process's samples over `seconds` (perf, when the machine
    has it and may use it; None otherwise)."""
    data = os.path.join(work, "perf.data")
    try:
        subprocess.run(["perf", "record", "-q", "-F", "499", "-p", str(p.pid), "-o", data, "--",
                        "sleep", str(seconds)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children",
                                 "--sort", "symbol"], check=True, capture_output=True,
                                text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    share = 0.0
    for line in report.splitlines():
        words = line.split()
        if words and words[0].endswith("%") and "hw::gs::" in line:
            share += float(words[0][:-1]) / 100
    return share

def prompt(work, script="", first=60):
    # The log goes to a file: a pipe nobody reads would stop the program when it fills.
    log = open(os.path.join(work, "prompt.log"), "w+b")
    # The window is fields first..first + 540 of a boot of first + 600.
    p = boot(work, script, first + 600, {"CONSOLE_PICTURES_FROM": str(first)}, log)
    start = time.monotonic()
    time.sleep(first / RATE)
    t0, c0 = time.monotonic(), sum(tasks(p.pid).values())
    # The GS's share from the window's middle, so the sampler's own start-up stays out of it.
    time.sleep(2)
    share = gs_share(p, 3, work)
    time.sleep(max(0.0, start + (first + 540) / RATE - time.monotonic()))
    t1, c1 = time.monotonic(), sum(tasks(p.pid).values())
    p.wait()
    log.seek(0)
    text = log.read().decode("latin-1")
    pictures = float("nan")
    for line in text.splitlines():
        if "new pictures in" in line and "from field" in line:
            words = line.split()
            pictures = int(words[words.index("pictures") - 2]) * RATE / 601
    return (c1 - c0) / (t1 - t0), pictures, share

# CROSS at the prompt, then again (through the movie, the splash page, the title and the main
# menu) until the set-up page takes one: on the real clock the pages come up at no set field.
LOAD_SCRIPT = "".join(f"{f} 0 press cross\n{f + 4} 0 release cross\n" for f in range(40, 760, 40))
# CROSS at the prompt; START (which the title and the main menu ignore) through the movie and
# the splash page; CROSS on the title's first slot: the main menu comes up and stays.
MENU_SCRIPT = ("40 0 press cross\n44 0 release cross\n" +
               "".join(f"{f} 0 press start\n{f + 4} 0 release start\n" for f in range(240, 480, 40)) +
               "500 0 press cross\n504 0 release cross\n")

def thread_gs_share(data, tid):
    """The GS stand-in's share of one thread's perf samples (None without perf or samples)."""
    try:
        text = subprocess.run(["perf", "script", "-i", data, "--tid", str(tid), "-F", "ip,sym"],
                              check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    samples = [line for line in text.splitlines() if line.strip()]
    if not samples:
        return None
    return sum("hw::gs::" in line for line in samples) / len(samples)

def track_load(work, keep_pictures, profile=False):
    extra = {}
    if keep_pictures:
        extra = {"CONSOLE_SCREENSHOTS": keep_pictures, "CONSOLE_SCREENSHOT_EVERY": "1"}
    # Under perf the boot is perf's child, so the threads the program starts later are sampled
    # too (perf record -p follows only the threads there when it attaches).
    data = os.path.join(work, "load.data")
    profile = profile and subprocess.run(["perf", "--version"], capture_output=True).returncode == 0
    wrap = ("perf", "record", "-q", "-F", "1999", "-o", data, "--") if profile else ()
    p = boot(work, LOAD_SCRIPT, 1000, extra, wrap=wrap)
    start = time.monotonic()
    pid = child(p.pid) if profile else p.pid
    # Every thread's CPU time every 10 ms: the loading thread is the one seen only inside.
    seen, stop = [], threading.Event()
    def watch():
        while not stop.is_set():
            seen.append((time.monotonic(), tasks(pid)))
            time.sleep(0.01)
    watcher = threading.Thread(target=watch)
    watcher.start()
    marks = {}
    for line in p.stdout:
        for key in (LOAD_FROM, LOAD_TO):
            if line.startswith(key) and key not in marks:
                marks[key] = (time.monotonic(), tasks(pid))
    p.wait()
    stop.set()
    watcher.join()
    if len(marks) != 2:
        sys.exit("kesh_cost_run: no track load seen in the boot")
    (t0, c0), (t1, c1) = marks[LOAD_FROM], marks[LOAD_TO]
    life = {}
    for t, threads in seen:
        for tid, cpu in threads.items():
            first = life.setdefault(tid, [t, t, cpu, cpu])
            first[1], first[3] = t, cpu
    inside = [(tid, v) for tid, v in life.items() if v[0] >= t0 - 0.02 and v[1] <= t1 + 0.02]
    loader = max(inside, key=lambda kv: kv[1][3])[0] if inside else None
    page = (life[loader][3] / (t1 - t0)) if loader else float("nan")
    gs = thread_gs_share(data, loader) if (profile and loader) else None
    main, _, rest = shares(c0, c1, t1 - t0, pid)
    if loader in c1:
        # The loading thread is reported on its own; the GS's threads are among the others.
        rest -= (c1[loader] - c0.get(loader, 0)) / (t1 - t0)
    others = {t: (c1.get(t, 0) - c0.get(t, 0)) / (t1 - t0) for t in c1 if t not in (pid, loader)}
    busiest = max(others, key=others.get, default=None)
    other = others.get(busiest, 0.0)
    other_gs = thread_gs_share(data, busiest) if (profile and busiest) else None
    return start, t0, t1, (main, page, gs, other, other_gs, rest)

def presented(work):
    """Fields inside the load that got a new picture, and the fields passed."""
    with tempfile.TemporaryDirectory(dir="/dev/shm") as shots:
        start, t0, t1, _ = track_load(work, shots)
        first, last = int((t0 - start) * RATE) + 2, int((t1 - start) * RATE) - 1
        fields = {int(n.rsplit("-", 1)[1].split(".")[0]) for n in os.listdir(shots)
                  if n.endswith(".png") and "-" in n}
    return sum(first <= f <= last for f in fields), max(0, last - first + 1)

with tempfile.TemporaryDirectory() as work:
    try:
        for mode in modes:
            busy_loops(mode == "busy")
            cores, games = [], []
            for _ in range(runs if "prompt" in parts else 0):
                before = load()
                c, s, share = prompt(work)
                cores.append(c)
                game = "" if share is None else f", GS {share:.0%}: the rest {c * (1 - share):.3f}"
                if share is not None:
                    games.append(c * (1 - share))
                print(f"prompt {mode}: {c:.3f} cores{game}, {s:.1f} pictures/s (load {before})",
                      flush=True)
            rest = f", the rest {statistics.median(games):.3f}" if games else ""
            if cores:
                print(f"prompt {mode}: median {statistics.median(cores):.3f} cores{rest} "
                  f"(goal: the rest under 0.10)", flush=True)
            cores, games = [], []
            for _ in range(runs if "menu" in parts else 0):
                before = load()
                c, s, share = prompt(work, MENU_SCRIPT, 560)
                cores.append(c)
                game = "" if share is None else f", GS {share:.0%}: the rest {c * (1 - share):.3f}"
                if share is not None:
                    games.append(c * (1 - share))
                print(f"menu {mode}: {c:.3f} cores{game}, {s:.1f} pictures/s (load {before})",
                      flush=True)
            rest = f", the rest {statistics.median(games):.3f}" if games else ""
            if cores:
                print(f"menu {mode}: median {statistics.median(cores):.3f} cores{rest} "
                  f"(goal: the rest under 0.10)", flush=True)
            pages = []
            for _ in range(runs if "load" in parts else 0):
                before = load()
                _, t0, t1, (main, page, gs, other, other_gs, rest) = track_load(work, None, True)
                pages.append(page)
                split = "" if gs is None else f" (GS {gs:.0%}: the rest {page * (1 - gs):.3f})"
                other_split = "" if other_gs is None else f" (GS {other_gs:.0%})"
                print(f"load {mode}: {t1 - t0:.3f} s, main {main:.3f}, loading thread "
                      f"{page:.3f}{split}, busiest other thread {other:.3f}{other_split}, all "
                      f"others {rest:.3f} cores (load {before})", flush=True)
            if not pages:
                continue
            got, passed = presented(work)
            print(f"load {mode}: new pictures in {got} of the {passed} fields inside the load; "
                  f"loading thread median {statistics.median(pages):.3f} cores (goal 0.10)",
                  flush=True)
    finally:
        busy_loops(False)
PY
