"""Clipboard capture costs on a real X server: CPU used per minute of idling
by the watcher with a text and with a 2000 x 1500 image on the clipboard, the
cost of one full read of that image (what every cycle would pay without
reusing reads while the owner stays the same), the latency from a copy to
its event over a series of copies at random moments (from the moment the
other program holds the clipboard to the probe's emission, both on the
monotonic clock), and what a program that copies in a loop costs the watcher.

Runs the capture probe (the real watcher over GTK's clipboard) under Xvfb
with openbox; xclip is the other program. Prints figures, never asserts.

    bench/capture/run.sh [--idle-seconds 60] [--copies 60] [--burst-seconds 5]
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

from desktop import Processes, XServer, wait_until  # noqa: E402
from capture_probe_driver import CaptureProbe, png_bytes  # noqa: E402

def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's
    nanosecond counters."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a short-lived thread that ended
    return total / 1e9


def measure_idle(probe, seconds):
    time.sleep(2.0)  # let the first cycles read what is there
    start_cpu, start = cpu_seconds(probe.proc.pid), time.monotonic()
    time.sleep(seconds)
    used, elapsed = cpu_seconds(probe.proc.pid) - start_cpu, time.monotonic() - start
    return used * 60.0 / elapsed


def copy(x, processes, data, target=None):
    proc = x.copy_text(data, processes, target=target)
    return proc


def copy_and_time(x, processes, text):
    """Copies with xclip; gives the moment xclip holds the clipboard (it says
    so on standard error once it owns the selection)."""
    proc = processes.start(["xclip", "-selection", "clipboard", "-quiet"], env=x.env,
                           stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(text.encode())
    proc.stdin.close()
    proc.stderr.readline()
    return time.monotonic()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--copies", type=int, default=60)
    parser.add_argument("--burst-seconds", type=float, default=5.0)
    args = parser.parse_args()

    processes = Processes()
    try:
        x = XServer(processes)
        big = png_bytes(2000, 1500, 11)
        print(f"2000 x 1500 test image: {len(big) / 1e6:.1f} MB of PNG")

        copy(x, processes, "a text that stays on the clipboard")
        wait_until(lambda: x.clipboard_targets(), message="xclip")
        probe = CaptureProbe(processes, x.env)
        probe.call("watch")
        text_idle = measure_idle(probe, args.idle_seconds)
        print(f"idle with a text:   {text_idle:.3f} CPU s per minute ({text_idle / 60 * 100:.2f}% of one core)")

        copy(x, processes, big, target="image/png")
        wait_until(lambda: "image/png" in x.clipboard_targets(), message="xclip image")
        probe.wait_for_changes(1, timeout=20)
        image_idle = measure_idle(probe, args.idle_seconds)
        print(f"idle with an image: {image_idle:.3f} CPU s per minute ({image_idle / 60 * 100:.2f}% of one core)")

        # One full read of the image on demand: what each 450 ms cycle would
        # cost if reads were not reused while the owner stays the same.
        probe.call("pause", True)
        runs = 10
        start_cpu, start = cpu_seconds(probe.proc.pid), time.monotonic()
        for _ in range(runs):
            probe.call("pause", False)
            probe.call("capture_now", timeout=30)
            probe.call("pause", True)
        per_read = (cpu_seconds(probe.proc.pid) - start_cpu) / runs
        wall = (time.monotonic() - start) / runs
        per_minute = per_read * 60 / 0.45
        print(f"one full read of the image: {per_read * 1000:.0f} ms CPU, {wall * 1000:.0f} ms wall; "
              f"every cycle would use {per_minute:.1f} CPU s per minute ({per_minute / 60 * 100:.1f}% of one core), "
              f"{per_minute / max(image_idle, 1e-6):.0f}x the measured idle")
        probe.call("pause", False)

        latencies = []
        for i in range(args.copies):
            time.sleep(random.uniform(0.6, 1.1))  # copies at random phases of the poll
            before = len(probe.changes())
            started = copy_and_time(x, processes, f"latency copy {i} {random.random()}")
            wait_until(lambda: len(probe.changes()) > before, timeout=10, interval=0.002, message="event")
            arrived = probe.timed_changes()[-1][0]
            latencies.append((arrived - started) * 1000)
        latencies.sort()
        p90 = latencies[max(0, int(round(0.9 * len(latencies))) - 1)]
        print(f"capture latency over {len(latencies)} copies: median {statistics.median(latencies):.1f} ms, "
              f"90th percentile {p90:.1f} ms, min {latencies[0]:.1f} ms, max {latencies[-1]:.1f} ms")

        # A program that takes the clipboard fifty times a second: how many
        # cycles it can drive (every cycle finds a new text, so the events
        # count them) and the CPU the watcher spends meanwhile.
        time.sleep(1.0)
        before = len(probe.changes())
        start_cpu, start = cpu_seconds(probe.proc.pid), time.monotonic()
        copies = 0
        while time.monotonic() - start < args.burst_seconds:
            copy_and_time(x, processes, f"burst copy {copies}")
            copies += 1
            time.sleep(0.02)
        last = f"burst copy {copies - 1}"
        wait_until(lambda: any(c["content"] == last for c in probe.changes()), timeout=10, message="last burst copy")
        elapsed = time.monotonic() - start
        used = cpu_seconds(probe.proc.pid) - start_cpu
        events = len(probe.changes()) - before
        print(f"a program copying {copies / args.burst_seconds:.0f} times a second for {args.burst_seconds:.0f} s: "
              f"{events} events ({events / elapsed:.1f} a second), last copy captured, "
              f"watcher CPU {used * 1000 / elapsed:.1f} ms per second")
        probe.call("quit")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
