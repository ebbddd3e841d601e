#!/usr/bin/env python3
"""How quickly the real picker answers, with 250 clips stored, as seen on
the screen from outside:

- shortcut: from pressing Ctrl+Shift+V (window hidden after the user had
  clicked outside the search) to the first frame that shows the window with
  the search box focused;
- keystroke: from typing one character of a search to the first frame whose
  list differs.

Both include the X server's and the window manager's share and the polling
step of the screen grab (about a few milliseconds per grab), so they are
upper bounds of the page's own work. Run inside
tests/support/isolated-session (bench/picker/run.sh timing does).
"""

import os
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop, sample_history, test_picker  # noqa: E402

RUNS = int(os.environ.get("RUNS", "15"))


class Screen:
    def __init__(self, x, window):
        self.x, self.window = x, window

    def grab(self):
        shot = subprocess.run(["xwd", "-silent", "-id", str(self.window)], env=self.x.env, capture_output=True,
                              timeout=10)
        data = shot.stdout
        if shot.returncode != 0 or len(data) < 100:
            return None
        header_size, = struct.unpack(">I", data[0:4])
        width, height = struct.unpack(">II", data[16:24])
        bytes_per_line, = struct.unpack(">I", data[48:52])
        ncolors, = struct.unpack(">I", data[76:80])
        return width, height, bytes_per_line, data[header_size + ncolors * 12:]

    def pixel(self, image, px, py):
        _, _, line, pixels = image
        offset = py * line + px * 4
        b, g, r = pixels[offset], pixels[offset + 1], pixels[offset + 2]
        return r, g, b

    def region(self, image, top, bottom):
        _, _, line, pixels = image
        return pixels[top * line:bottom * line]


def search_focused(screen, image):
    # The search box's left edge takes the primary colour while it holds the focus.
    r, g, b = screen.pixel(image, 12, 77)
    return b > 200 and r < 90


def main():
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        test_picker.seed_storage(x.env, {test_picker.CLIPS_KEY: sample_history(250),
                                         test_picker.CONFIG_KEY: {"theme": "light", "hideOnCopy": True}})
        desktop.Program(processes, x.env)
        window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=20, message="the main window")[0]
        screen = Screen(x, window)
        desktop.wait_until(lambda: test_picker.colour_count(x, window) > 8, timeout=20, message="page")
        time.sleep(1.5)
        geometry = x.geometry(window)

        shortcut_ms, mapped_ms = [], []
        for run in range(RUNS):
            # A click on the footer takes the focus from the search, then
            # Escape hides the window.
            desktop.wait_until(lambda: x.is_viewable(window), message="shown")
            x.run(["xdotool", "mousemove", str(geometry["x"] + 330), str(geometry["y"] + geometry["height"] - 16),
                   "click", "1"])
            desktop.wait_until(lambda: not search_focused(screen, screen.grab()), message="search blurred")
            x.key("Escape")
            desktop.wait_until(lambda: not x.is_viewable(window), message="hidden by Escape")
            x.run(["xdotool", "mousemove", "0", "0"])
            time.sleep(0.4)
            start = time.monotonic()
            mapped = None
            x.key("ctrl+shift+v")
            while time.monotonic() - start < 5:
                if x.is_viewable(window):
                    mapped = mapped or time.monotonic()
                    image = screen.grab()
                    if image and search_focused(screen, image):
                        break
            shortcut_ms.append((time.monotonic() - start) * 1000)
            mapped_ms.append(((mapped or time.monotonic()) - start) * 1000)
            print(f"shortcut run {run + 1}: window mapped after {mapped_ms[-1]:.1f} ms, "
                  f"focused picker on screen after {shortcut_ms[-1]:.1f} ms", flush=True)

        keystroke_ms = []
        for run in range(RUNS):
            before = screen.grab()
            list_before = screen.region(before, 200, 460)
            start = time.monotonic()
            x.run(["xdotool", "type", "q"])
            while time.monotonic() - start < 5:
                image = screen.grab()
                if image and screen.region(image, 200, 460) != list_before:
                    break
            keystroke_ms.append((time.monotonic() - start) * 1000)
            print(f"keystroke run {run + 1}: {keystroke_ms[-1]:.1f} ms", flush=True)
            x.key("Escape")
            # Wait for the full list to settle again (the cards below the top
            # ones come in over a few frames).
            last = None
            for _ in range(50):
                time.sleep(0.1)
                current = screen.region(screen.grab(), 200, 460)
                if current == last:
                    break
                last = current

        # The cost of one screen grab, to read the figures against.
        grab_start = time.monotonic()
        for _ in range(10):
            screen.grab()
        grab_ms = (time.monotonic() - grab_start) * 100
        key_start = time.monotonic()
        for _ in range(5):
            x.run(["xdotool", "key", "shift"])
        key_ms = (time.monotonic() - key_start) * 200
        print(f"one screen grab: {grab_ms:.1f} ms; one xdotool key run: {key_ms:.1f} ms")
        print(f"median shortcut to window mapped: {statistics.median(mapped_ms):.1f} ms")
        median = statistics.median(shortcut_ms)
        print(f"median shortcut to focused picker, 250 clips: {median:.1f} ms (aim 50 ms, ratio {median / 50:.2f})")
        median = statistics.median(keystroke_ms)
        print(f"median search keystroke to new list on screen: {median:.1f} ms (aim 16 ms, ratio {median / 16:.2f})")
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
