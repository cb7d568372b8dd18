"""What the real-clock benchmark scripts share about the machine's load: the load average and
eight busy loops of our own to run a program beside."""
import signal
import subprocess

_busy = []


def load():
    return open("/proc/loadavg").read().split()[0]


def busy_loops(on):
    global _busy
    if on and not _busy:
        _busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(8)]
    elif not on:
        for b in _busy:
            b.send_signal(signal.SIGKILL)
            b.wait()
        _busy = []
