#!/usr/bin/env python3
"""Start-up cost of the built program: time from exec to the page's first
render (the window shows the page, not a blank surface) and the memory (PSS)
of the program with all its webview processes once the page is loaded.

Run inside tests/support/isolated-session (bench/startup/run.sh does):
prints one line per run and the medians.
"""

import os
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "support"))
import desktop  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))


def window_of(x):
    ids = x.find_windows(class_name="quillane-desktop", only_visible=True)
    return ids[0] if ids else None


def rendered(x, window):
    """The window's pixels hold more than a handful of colours."""
    shot = subprocess.run(["xwd", "-silent", "-id", str(window)], env=x.env, capture_output=True)
    data = shot.stdout
    if shot.returncode != 0 or len(data) < 100:
        return False
    header_size = struct.unpack(">I", data[0:4])[0]
    ncolors = struct.unpack(">I", data[76:80])[0]
    pixels = data[header_size + ncolors * 12:]
    colours = set(pixels[i:i + 4] for i in range(0, len(pixels), 4 * 97))
    return len(colours) > 8


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def main():
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        render_ms, pss_mb = [], []
        for run in range(RUNS):
            start = time.monotonic()
            proc = processes.start([desktop.PROGRAM], env=x.env)
            window = None
            while time.monotonic() - start < 30:
                window = window or window_of(x)
                if window and rendered(x, window):
                    break
                time.sleep(0.002)
            elapsed = (time.monotonic() - start) * 1000
            time.sleep(2.0)
            pss = pss_kib(descendants(proc.pid)) / 1024
            render_ms.append(elapsed)
            pss_mb.append(pss)
            print(f"run {run + 1}: first render {elapsed:.0f} ms, PSS {pss:.1f} MB", flush=True)
            processes.stop(proc)
            time.sleep(0.3)
        print(f"median first render: {statistics.median(render_ms):.0f} ms (aim 400 ms, ratio "
              f"{statistics.median(render_ms) / 400:.2f})")
        print(f"median PSS, all processes: {statistics.median(pss_mb):.1f} MB (aim 180 MB, ratio "
              f"{statistics.median(pss_mb) / 180:.2f})")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
