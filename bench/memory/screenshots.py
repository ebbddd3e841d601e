#!/usr/bin/env python3
"""Memory of a history of screenshots: the PSS of the program with all its
webview processes after start, after 100 screenshot clips (1600 x 1200,
about 300 KB each as PNG, copied with xclip and captured by the program), and after a restart with
that history. The figures that matter are the differences from the start.

Run inside tests/support/isolated-session (bench/memory/run.sh does).
"""

import os
import sys
import time

here = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(here, "..", "startup"))
import desktop  # noqa: E402
from startup import descendants, pss_kib  # noqa: E402
from test_picker import activate, start_program, start_source_window, stored_clips  # noqa: E402
from test_pictures_kept import screenshot  # noqa: E402

CLIPS = int(os.environ.get("CLIPS", "100"))
SETTLE_S = float(os.environ.get("SETTLE_S", "10"))


class Bench:
    """Stands in for the test case the program helpers expect."""
    def __init__(self, processes):
        self.processes = processes


def pss_mb(proc):
    return pss_kib(descendants(proc.pid)) / 1024


def by_process(proc):
    """PSS of each process of the program, by its command name."""
    parts = []
    for pid in descendants(proc.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        parts.append(f"{name} {pss_kib([pid]) / 1024:.1f}")
    return ", ".join(parts)


def main():
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        bench = Bench(processes)
        program, picker = start_program(bench, x)
        source = start_source_window(bench, x)
        activate(x, source)
        time.sleep(SETTLE_S)
        start = pss_mb(program.proc)
        print(f"after start: {start:.1f} MB PSS ({by_process(program.proc)})", flush=True)
        captured = 0
        for n in range(CLIPS):
            x.copy_text(screenshot(n, photo_width=640), processes, target="image/png")
            try:
                desktop.wait_until(lambda: len(stored_clips(x.env)) > n, timeout=30, message="stored")
                captured += 1
            except AssertionError:
                print(f"screenshot {n} was not stored", flush=True)
        time.sleep(SETTLE_S)
        full = pss_mb(program.proc)
        print(f"after {captured} screenshot clips: {full:.1f} MB PSS, {full - start:+.1f} MB "
              f"(aim at most +40 MB, ratio {(full - start) / 40:.2f}; {by_process(program.proc)})", flush=True)
        processes.stop(program.proc)
        program, picker = start_program(bench, x)
        time.sleep(SETTLE_S)
        restarted = pss_mb(program.proc)
        kept = len(stored_clips(x.env))
        print(f"after a restart with {kept} clips kept: {restarted:.1f} MB PSS, {restarted - start:+.1f} MB "
              f"over the first start ({by_process(program.proc)})", flush=True)
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
