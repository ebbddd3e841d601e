#!/usr/bin/env python3
"""A search keystroke and ArrowDown in the real picker with 250 clips, timed
on the screen from outside: from the key event entering the X server (XTest)
to the first read of the window's pixels (XGetImage) that shows the change.

The key and the reads go straight to the X server (x_direct.py), so a
measurement carries no tool's process start; the cost of one read is
printed alongside. Give several build
folders to time them side by side in one run, taking turns; medians over
every run. Run inside tests/support/isolated-session (bench/picker/run.sh
screen does):

    screen_timing.py [BUILD_DIR ...]      (default: $QUILLANE_BUILD_DIR)
"""

import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop, sample_history, test_picker  # noqa: E402
from x_direct import Display  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "3"))
KEYS_PER_ROUND = int(os.environ.get("KEYS", "12"))


def pixels(display, region):
    image = display.grab(*region)
    return image.rows(0, image.height) if image else None


def time_change(display, region, key, timeout=3.0):
    """Presses `key`; the time until the region's pixels differ, in ms (None: no change seen)."""
    before = pixels(display, region)
    start = time.perf_counter()
    display.press(key)
    while time.perf_counter() - start < timeout:
        if pixels(display, region) != before:
            return (time.perf_counter() - start) * 1000
    return None


def wait_still(display, region, quiet=0.25, timeout=10.0):
    """Waits until the region stops changing (the list's later cards come in over a few frames)."""
    last, since, start = pixels(display, region), time.monotonic(), time.monotonic()
    while time.monotonic() - start < timeout:
        time.sleep(0.02)
        now = pixels(display, region)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return


def measure(processes, x, build):
    """One session of the program from `build`: keystroke and ArrowDown times."""
    shutil.rmtree(os.path.join(desktop.data_home(x.env), test_picker.APP_ID), ignore_errors=True)
    test_picker.seed_storage(x.env, {**test_picker.history_values(sample_history(250), build),
                                     test_picker.CONFIG_KEY: {"theme": "light", "hideOnCopy": True}})
    proc = processes.start([os.path.join(build, "quillane-desktop")], env=x.env)
    try:
        window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=20, message="the main window")[0]
        desktop.wait_until(lambda: test_picker.colour_count(x, window) > 8, timeout=20, message="page")
        geometry = x.geometry(window)
        display = Display(x.env["DISPLAY"])
        # The list, on the screen: below the search and filters, above the transform bar and footer.
        region = (geometry["x"], geometry["y"] + 150, geometry["width"], max(60, geometry["height"] - 150 - 110))
        wait_still(display, region, quiet=0.5)
        keystroke, arrow = [], []
        for i in range(KEYS_PER_ROUND):
            ms = time_change(display, region, "q")
            if ms is not None:
                keystroke.append(ms)
            wait_still(display, region)
            display.press("Escape")  # clears the search
            wait_still(display, region)
        for i in range(KEYS_PER_ROUND * 2):
            ms = time_change(display, region, "Down" if i % 8 != 7 else "Home")
            if ms is not None and i % 8 != 7:
                arrow.append(ms)
            wait_still(display, region, quiet=0.1)
        grab = display.cost_of(lambda: pixels(display, region))
        display.close()
        return keystroke, arrow, grab
    finally:
        processes.stop(proc)


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:]] or [os.path.abspath(desktop.BUILD_DIR)]
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        results = {b: ([], [], []) for b in builds}
        for round in range(ROUNDS):
            for build in builds:
                keystroke, arrow, grab = measure(processes, x, build)
                results[build][0].extend(keystroke)
                results[build][1].extend(arrow)
                results[build][2].append(grab)
                print(f"round {round + 1}, {build}: keystroke median {statistics.median(keystroke):.1f} ms, "
                      f"ArrowDown median {statistics.median(arrow):.1f} ms", flush=True)
        for build, (keystroke, arrow, grab) in results.items():
            print(f"{build}: search keystroke to new list on screen: median {statistics.median(keystroke):.1f} ms "
                  f"({len(keystroke)} runs); ArrowDown to moved selection on screen: median "
                  f"{statistics.median(arrow):.1f} ms ({len(arrow)} runs); one read of the list's pixels "
                  f"{statistics.median(grab):.1f} ms")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
