#!/usr/bin/env python3
"""Start-up cost of the built program: time from exec to the window mapped
and to the page's first render (the window shows the page, not a one-colour
surface), and the memory (PSS) of the program with all its webview processes
once the page is loaded.

The screen is read straight from the X server (XGetImage through libX11), so
the sampling costs a few milliseconds a frame where a screenshot program costs
tens; the mean time between two samples is printed with the figures, and each
figure is late by at most one such interval. The sampling keeps to a
cadence of one sample every SAMPLE_MS (4 unless told) and reads only the
part of the screen where the window comes up (its size centred, and a
margin): reading the whole screen as fast as it could, a 4 MB copy in the X
server every 3 ms, kept the server busy enough to delay the program's own
requests, by some 20 ms a start.

Several builds can be measured in one run (BUILDS, build folders separated by
":"): their starts alternate, so a machine that gets busier or quieter during
the run weighs on each alike, and the ratio of the medians is printed against
the first. Each start begins from the same stored state: HISTORY clips (250
unless told) and the light theme, written before the program starts.

Run inside tests/support/isolated-session (bench/startup/run.sh does): prints
one line per start and the medians.
"""

import array
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(here, "..", "picker"))
import desktop  # noqa: E402
import test_picker  # noqa: E402
from sample_history import sample_history  # noqa: E402
from screen_frames import MARKER, ScreenFrames, _x11, _Z_PIXMAP  # noqa: E402

# Starts vary by a hundred milliseconds on a shared machine: enough of them
# that the median moves by a few.
RUNS = int(os.environ.get("RUNS", "15"))
HISTORY = int(os.environ.get("HISTORY", "250"))
BUILDS = [b for b in os.environ.get("BUILDS", desktop.BUILD_DIR).split(":") if b]
# The page has painted once the window shows more colours than a plain
# surface with its anti-aliased edges could.
PAINTED_COLOURS = 8
SHOWN_SAMPLES = 200
SAMPLE_MS = float(os.environ.get("SAMPLE_MS", "4"))


# The window's size (it opens centred on the screen); what is read of the
# screen is that area and this margin around it.
WINDOW_SIZE = (580, 540)
MARGIN = 16


class Screen(ScreenFrames):
    """The area of the screen where the window comes up, sampled on a coarse
    grid: how many grid points a window covers and how many colours they
    show."""

    def __init__(self, display_name):
        super().__init__(display_name)
        width, height = (min(self.width, WINDOW_SIZE[0] + 2 * MARGIN), min(self.height, WINDOW_SIZE[1] + 2 * MARGIN))
        self.area = ((self.width - width) // 2, (self.height - height) // 2, width, height)

    def sample_counts(self, step=8):
        left, top, width, height = self.area
        image = _x11.XGetImage(self._display, self._root, left, top, width, height, 0xFFFFFFFF, _Z_PIXMAP)
        if not image:
            raise RuntimeError("the screen could not be read")
        try:
            img = image.contents
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            stride = img.bytes_per_line // 4
        finally:
            _x11.XDestroyImage(image)
        words = array.array("I", data)
        marker = MARKER[0] << 16 | MARKER[1] << 8 | MARKER[2]
        shown, colours = 0, set()
        for row in range(0, height, step):
            line = words[row * stride:row * stride + width:step]
            values = set(v & 0xFFFFFF for v in line)
            values.discard(marker)
            colours |= values
            shown += len(line) - line.count(marker) if values else 0
        return shown, len(colours)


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


def seed(env, build):
    shutil.rmtree(os.path.join(desktop.data_home(env), test_picker.APP_ID), ignore_errors=True)
    values = {test_picker.CONFIG_KEY: {"theme": "light"}}
    if HISTORY:
        values.update(test_picker.history_values(sample_history(HISTORY), build))
    test_picker.seed_storage(env, values)


def watch_first_paint(screen, start, intervals=None):
    """Samples the window's area every SAMPLE_MS from `start` until the page
    has painted (or 30 s): the moments the window was mapped and painted,
    None where it never was. `intervals` collects the time between samples."""
    mapped = painted = None
    last = next_sample = start
    while time.monotonic() - start < 30:
        next_sample += SAMPLE_MS / 1000
        shown, colours = screen.sample_counts()
        now = time.monotonic()
        if intervals is not None:
            intervals.append(now - last)
        last = now
        if shown >= SHOWN_SAMPLES and mapped is None:
            mapped = now
        if mapped is not None and colours > PAINTED_COLOURS:
            painted = now
            break
        time.sleep(max(0.0, next_sample - time.monotonic()))
    return mapped, painted


def one_start(processes, x, screen, program):
    seed(x.env, os.path.dirname(program))
    intervals = []
    start = time.monotonic()
    proc = processes.start([program], env=x.env)
    mapped, painted = watch_first_paint(screen, start, intervals)
    # Memory once the page has loaded and settled.
    time.sleep(2.0)
    pss = pss_kib(descendants(proc.pid)) / 1024
    processes.stop(proc)
    desktop.wait_until(lambda: screen.sample_counts()[0] < SHOWN_SAMPLES, message="the window gone")
    if painted is None:
        raise RuntimeError(f"{program}: the page never painted")
    return (mapped - start) * 1000, (painted - start) * 1000, pss, statistics.mean(intervals) * 1000


def main():
    processes = desktop.Processes()
    try:
        # No window manager: nothing else draws on the screen, and the window
        # maps without waiting for one.
        x = desktop.XServer(processes, window_manager=False)
        screen = Screen(x.display)
        results = {build: [] for build in BUILDS}
        # Not counted: the session's first start also brings up what a
        # session starts once (the accessibility bus), which every later
        # start finds running; whichever build went first would pay for it.
        one_start(processes, x, screen, os.path.join(BUILDS[0], "quillane-desktop"))
        for run in range(RUNS):
            # The order turns each round, so that neither build always goes first.
            order = BUILDS if run % 2 == 0 else list(reversed(BUILDS))
            for build in order:
                mapped, painted, pss, interval = one_start(processes, x, screen,
                                                           os.path.join(build, "quillane-desktop"))
                results[build].append((mapped, painted, pss, interval))
                print(f"run {run + 1} {build}: mapped {mapped:.0f} ms, first render {painted:.0f} ms, "
                      f"PSS {pss:.1f} MB (one sample every {interval:.1f} ms)", flush=True)
        print(f"{RUNS} starts each, {HISTORY} clips stored, medians:")
        base = None
        for build, rows in results.items():
            mapped = statistics.median(r[0] for r in rows)
            painted = statistics.median(r[1] for r in rows)
            quartiles = statistics.quantiles([r[1] for r in rows], n=4) if len(rows) > 1 else [painted] * 3
            pss = statistics.median(r[2] for r in rows)
            interval = statistics.median(r[3] for r in rows)
            base = base or painted
            print(f"  {build}: exec to window mapped {mapped:.0f} ms, to first render {painted:.0f} ms "
                  f"(middle half {quartiles[0]:.0f}-{quartiles[2]:.0f}; aim 400 ms, ratio {painted / 400:.2f}; "
                  f"{painted / base:.2f} of the first build), "
                  f"PSS {pss:.1f} MB; sampling every {interval:.1f} ms")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
