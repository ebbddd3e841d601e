"""Background capture on a compositor with the data-control protocol
(headless Sway): the latency from starting wl-copy to the change event over
a series of copies, and the CPU used per minute of idling with a text and
with a 2000 x 1500 image on the clipboard.

Runs the capture probe with both capture paths the program runs on such a
session (the clipboard watcher and the background watch through
wl-paste --watch); the idle figures count the probe and the watch process.
Prints figures, never asserts.

    bench/wayland/run.sh [--idle-seconds 60] [--copies 30]
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(HERE, "..", "capture"))

from desktop import Processes, wait_until  # noqa: E402
from sway import HeadlessSway  # noqa: E402
from capture_probe_driver import CaptureProbe, png_bytes  # noqa: E402
from capture_bench import cpu_seconds  # noqa: E402


def tree_cpu_seconds(pid):
    """CPU time of the process and of its children that still run."""
    total = cpu_seconds(pid)
    children = subprocess.run(["ps", "--ppid", str(pid), "-o", "pid="], capture_output=True, text=True).stdout.split()
    for child in children:
        try:
            total += cpu_seconds(int(child))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def measure_idle(pid, seconds):
    time.sleep(2.0)  # let what the copy started settle
    start_cpu, start = tree_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    used, elapsed = tree_cpu_seconds(pid) - start_cpu, time.monotonic() - start
    return used * 60.0 / elapsed


def wl_copy(env, data, type_name=None):
    """Text goes as an argument, as people type it: fed on standard input
    without a type, wl-copy first guesses the type with outside programs,
    which adds some 140 ms of its own before it takes the clipboard."""
    if isinstance(data, str):
        subprocess.run(["wl-copy", "--", data], env=env, check=True, timeout=30)
        return
    argv = ["wl-copy"] + (["--type", type_name] if type_name else [])
    subprocess.run(argv, env=env, input=data, check=True, timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--copies", type=int, default=30)
    args = parser.parse_args()

    processes = Processes()
    sway = None
    try:
        sway = HeadlessSway(processes)
        env = sway.env(os.environ)
        wl_copy(env, "a text that stays on the clipboard")
        probe = CaptureProbe(processes, env)
        probe.call("watch")
        probe.call("data_control")
        # The watch reports once it is connected: copy until it does, then
        # wait for the last of those copies.
        copies = []

        def running():
            if probe.changes():
                return True
            copies.append(f"warming up {len(copies)}")
            wl_copy(env, copies[-1])
            return False

        wait_until(running, timeout=30, interval=0.5, message="the watch running")
        wait_until(lambda: any(c["content"] == copies[-1] for c in probe.changes()), message="the last warm-up")

        latencies = []
        for i in range(args.copies):
            time.sleep(random.uniform(0.2, 0.5))
            before = len(probe.changes())
            started = time.monotonic()
            wl_copy(env, f"latency copy {i} {random.random()}")
            wait_until(lambda: len(probe.changes()) > before, timeout=10, interval=0.002, message="event")
            latencies.append((probe.timed_changes()[-1][0] - started) * 1000)
        latencies.sort()
        p90 = latencies[max(0, int(round(0.9 * len(latencies))) - 1)]
        print(f"wl-copy to event over {len(latencies)} copies: median {statistics.median(latencies):.1f} ms, "
              f"90th percentile {p90:.1f} ms, min {latencies[0]:.1f} ms, max {latencies[-1]:.1f} ms")

        text_idle = measure_idle(probe.proc.pid, args.idle_seconds)
        print(f"idle with a text:   {text_idle:.3f} CPU s per minute ({text_idle / 60 * 100:.2f}% of one core)")

        big = png_bytes(2000, 1500, 11)
        before = len(probe.changes())
        wl_copy(env, big, "image/png")
        wait_until(lambda: len(probe.changes()) > before, timeout=30, message="the image captured")
        image_idle = measure_idle(probe.proc.pid, args.idle_seconds)
        print(f"idle with an image: {image_idle:.3f} CPU s per minute ({image_idle / 60 * 100:.2f}% of one core)")
        probe.call("quit")
    finally:
        processes.stop_all()
        if sway:
            sway.close()


if __name__ == "__main__":
    main()
