#!/usr/bin/env python3
"""From a copy on one machine to the clip on the other machine's screen: two
programs built for the stand-in service, each on its own X display with its
own home and session bus, signed in to one account. For each of 30 copies
the clock starts when xclip owns the clipboard of the first display and
stops at the first frame of the second machine's window that differs from
the one before the copy (screen grabs of a few milliseconds each). The path
includes the first machine's 450 ms clipboard poll, its upload, the
service's realtime message, the second machine's merge and its repaint.
Run inside tests/support/isolated-session (bench/sync/run.sh latency does)."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
import desktop  # noqa: E402
import standin  # noqa: E402
from sync_machines import Machine  # noqa: E402

COPIES = 30


def grab(machine):
    shot = subprocess.run(["xwd", "-silent", "-id", str(machine.window)], env=machine.env,
                          capture_output=True, timeout=10)
    return shot.stdout


def main():
    processes = desktop.Processes()
    root = tempfile.mkdtemp(prefix="quillane-sync-bench-")
    try:
        service = standin.StandIn(processes, os.path.join(root, "service.sqlite"))
        first = Machine(processes, root, "first", service.account("bench@example.test")).start()
        second = Machine(processes, root, "second", service.account("bench@example.test")).start()
        desktop.wait_until(lambda: len(service.realtime_channels()) >= 2, timeout=30, message="both channels")
        time.sleep(2)  # let the start-up syncs and first paint settle
        times = []
        for n in range(COPIES):
            text = f"benchmark copy {n} {time.time()}"
            # A settled screen: two grabs alike, so a change after the copy is the copy's.
            before = grab(second)
            while (again := grab(second)) != before:
                before = again
            start = time.monotonic()
            first.copy(text)
            deadline = start + 10
            while time.monotonic() < deadline:
                if grab(second) != before:
                    times.append((time.monotonic() - start) * 1000)
                    break
            else:
                print(f"copy {n}: no change on the second screen within 10 s", file=sys.stderr)
            second.wait_for(lambda clips: text in [c["content"] for c in clips], f"copy {n} stored", timeout=10)
            time.sleep(0.6)  # the next copy is a new poll cycle of the first machine
        times.sort()
        p90 = times[min(len(times) - 1, int(0.9 * len(times)))]
        print(f"copy on one machine to the clip on the other's screen, ms over {len(times)} copies: "
              f"median {statistics.median(times):.0f}, p90 {p90:.0f}, min {times[0]:.0f}, max {times[-1]:.0f}")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
