#!/usr/bin/env python3
"""How quickly the real picker answers, with 250 clips stored, as seen on
the screen from outside:

- shortcut: from pressing Ctrl+Shift+V (window hidden after the user had
  clicked outside the search) to the window mapped, and to the first frame
  that shows the window with the search box focused and its list painted;
- keystroke: from typing one character of a search to the first frame whose
  list differs.

Keys go in through XTest and the screen and the window's map state are read
with single requests to the X server (x_direct.py), so no tool's process
start is counted. Each figure is late by at most one polling step (one map
state query and one read of the window's pixels; their mean cost is printed
to read the figures against), and includes the X server's share.

With CAPTURES=N, each shortcut is preceded by N copies made with xclip
while the window is hidden, each waited for in the capture journal: the page
then renders them when it is shown, and the first frame counted as the
picker also shows a list that differs from the one painted before the hide.

Several builds can be measured in one run (BUILDS, build folders separated by
":"): each round starts each build once, in turn, and takes RUNS shortcuts
and keystrokes of it, so that a machine getting busier or quieter weighs on
each alike. Run inside tests/support/isolated-session (bench/picker/run.sh
timing does).
"""

import os
import random
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop, sample_history, test_picker  # noqa: E402
from x_direct import Display  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))
CAPTURES = int(os.environ.get("CAPTURES", "0"))
ROUNDS = int(os.environ.get("ROUNDS", "3"))
BUILDS = [b for b in os.environ.get("BUILDS", desktop.BUILD_DIR).split(":") if b]


def search_focused(image):
    # The search box's left edge takes the primary colour while it holds the focus.
    r, g, b = image.pixel(12, 77)
    return b > 200 and r < 90


def list_painted(image):
    # The list's rows hold text and cards, not one plain surface.
    rows = image.rows(200, 460)
    return len(set(rows[i:i + 3] for i in range(0, len(rows), 4 * 29))) > 8


class Picker:
    def __init__(self, processes, x, display, build):
        self.processes, self.x, self.display = processes, x, display
        shutil.rmtree(os.path.join(desktop.data_home(x.env), test_picker.APP_ID), ignore_errors=True)
        test_picker.seed_storage(x.env, {**test_picker.history_values(sample_history(250), build),
                                         test_picker.CONFIG_KEY: {"theme": "light", "hideOnCopy": True}})
        self.proc = processes.start([os.path.join(build, "quillane-desktop")], env=x.env)
        self.window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                         timeout=20, message="the main window")[0]
        desktop.wait_until(lambda: test_picker.colour_count(x, self.window) > 8, timeout=20, message="page")
        time.sleep(1.5)
        self.geometry = x.geometry(self.window)

    def grab(self):
        g = self.geometry
        return self.display.grab(g["x"], g["y"], g["width"], g["height"])

    def stop(self):
        self.processes.stop(self.proc)

    def shortcut(self):
        x, display, window, geometry = self.x, self.display, self.window, self.geometry
        # A click on the footer takes the focus from the search, then Escape
        # hides the window.
        desktop.wait_until(lambda: display.is_viewable(window), message="shown")
        for attempt in range(5):
            # On a loaded machine a click now and then lands before the
            # window takes it: it is given again.
            x.run(["xdotool", "mousemove", str(geometry["x"] + 330), str(geometry["y"] + geometry["height"] - 16),
                   "click", "1"])
            try:
                desktop.wait_until(lambda: not search_focused(self.grab()), timeout=3, message="search blurred")
                break
            except AssertionError:
                if attempt == 4:
                    raise
        list_before = self.grab().rows(200, 460)
        x.key("Escape")
        desktop.wait_until(lambda: not display.is_viewable(window), message="hidden by Escape")
        x.run(["xdotool", "mousemove", "0", "0"])
        for _ in range(CAPTURES):
            self.copy_while_hidden()
        time.sleep(0.4)
        start = time.monotonic()
        display.press("Control_L", "Shift_L", "v")
        mapped = shown = None
        while time.monotonic() - start < 5:
            if display.is_viewable(window):
                mapped = mapped or time.monotonic()
                image = self.grab()
                if (image and search_focused(image) and list_painted(image)
                        and (not CAPTURES or image.rows(200, 460) != list_before)):
                    shown = time.monotonic()
                    break
        end = shown or time.monotonic()
        return ((mapped or end) - start) * 1000, (end - start) * 1000

    def copy_while_hidden(self):
        self.copies = getattr(self, "copies", 0) + 1
        text = f"copied while hidden {self.copies} " + "".join(random.choices("abcdefghijklmnopqrstuvwxyz", k=10))
        if getattr(self, "owner", None):
            self.processes.stop(self.owner)
        self.owner = self.x.copy_text(text, self.processes)
        journal = os.path.join(desktop.data_home(self.x.env), test_picker.APP_ID, "captures.journal")

        def journaled():
            try:
                with open(journal, "rb") as f:
                    return text.encode() in f.read()
            except OSError:
                return False
        desktop.wait_until(journaled, timeout=10, message="the copy in the capture journal")

    def keystroke(self):
        list_before = self.grab().rows(200, 460)
        start = time.monotonic()
        self.display.press("q")
        while time.monotonic() - start < 5:
            image = self.grab()
            if image and image.rows(200, 460) != list_before:
                break
        elapsed = (time.monotonic() - start) * 1000
        self.x.key("Escape")
        # Wait for the full list to settle again (the cards below the top
        # ones come in over a few frames).
        last = None
        for _ in range(50):
            time.sleep(0.1)
            current = self.grab().rows(200, 460)
            if current == last:
                break
            last = current
        return elapsed

    def tool_costs(self):
        return (self.display.cost_of(self.grab), self.display.cost_of(lambda: self.display.is_viewable(self.window)))


def main():
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        display = Display(x.display)
        figures = {build: {"mapped": [], "shown": [], "after": [], "keystroke": [], "grab": [], "state": []}
                   for build in BUILDS}
        for round_ in range(ROUNDS):
            order = BUILDS if round_ % 2 == 0 else list(reversed(BUILDS))
            for build in order:
                picker = Picker(processes, x, display, build)
                try:
                    got = figures[build]
                    for run in range(RUNS):
                        mapped, shown = picker.shortcut()
                        got["mapped"].append(mapped)
                        got["shown"].append(shown)
                        got["after"].append(shown - mapped)
                        print(f"round {round_ + 1} {build}: shortcut {run + 1}: window mapped after {mapped:.1f} ms, "
                              f"focused picker with its list on screen after {shown:.1f} ms", flush=True)
                    for run in range(RUNS):
                        got["keystroke"].append(picker.keystroke())
                        print(f"round {round_ + 1} {build}: keystroke {run + 1}: {got['keystroke'][-1]:.1f} ms",
                              flush=True)
                    grab, state = picker.tool_costs()
                    got["grab"].append(grab)
                    got["state"].append(state)
                finally:
                    picker.stop()
        print(f"{ROUNDS} rounds of {RUNS} runs a build, 250 clips stored, {CAPTURES} copies while hidden before "
              f"each shortcut, medians:")
        for build, got in figures.items():
            grab, state = statistics.median(got["grab"]), statistics.median(got["state"])
            mapped, shown = statistics.median(got["mapped"]), statistics.median(got["shown"])
            after = statistics.median(got["after"])
            keystroke = statistics.median(got["keystroke"])
            print(f"  {build}:")
            print(f"    shortcut to window mapped: {mapped:.1f} ms; to focused picker with its list painted: "
                  f"{shown:.1f} ms, {after:.1f} ms after the map (aims 100 ms and 50 ms)")
            print(f"    search keystroke to new list on screen: {keystroke:.1f} ms (aim 50 ms)")
            print(f"    one polling step: map state {state:.2f} ms + window pixels {grab:.2f} ms")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
