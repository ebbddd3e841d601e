#!/usr/bin/env python3
"""Screenshots of the real picker under Xvfb: light and dark, an empty and a
full history, the selected card, a secret clip, a card's button under the
pointer with its tip and, when the clipboard capture is built, the
detection bar of a copied secret.

Run inside tests/support/isolated-session (bench/picker/run.sh screenshots
does): writes PNG files into the folder given (default ./picker-shots).
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop, sample_history, test_picker  # noqa: E402


def shoot(out, name, theme, clips, keys=(), copy=None, pointer=None):
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)

        shutil.rmtree(os.path.join(desktop.data_home(x.env), test_picker.APP_ID), ignore_errors=True)
        test_picker.seed_storage(x.env, {**test_picker.history_values(clips, desktop.BUILD_DIR),
                                         test_picker.CONFIG_KEY: {"theme": theme}})
        program = desktop.Program(processes, x.env)
        window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=20, message="the main window")[0]
        desktop.wait_until(lambda: test_picker.colour_count(x, window) > 8, timeout=20, message="page")
        time.sleep(1.0)
        for key in keys:
            x.key(key)
            time.sleep(0.15)
        if copy:
            # Copies made in the program's own window are not captured: copy
            # from another application, as a user would.
            holder = type("Holder", (), {"processes": processes})()
            source = test_picker.start_source_window(holder, x)
            test_picker.activate(x, source)
            x.copy_text(copy, processes)
            desktop.wait_until(lambda: x.active_window() == window, timeout=10, message="picker raised")
            time.sleep(1.0)
        if pointer:
            # Over a card's button (window coordinates): the card's and the
            # button's hover state and the button's tip.
            x.run(["xdotool", "mousemove", "--window", str(window), str(pointer[0]), str(pointer[1])], check=True)
        else:
            # Park the pointer outside the window so no card shows its hover state.
            x.run(["xdotool", "mousemove", "0", "0"])
        time.sleep(0.6)
        path = os.path.join(out, name + ".png")
        x.screenshot(path, window)
        print(path, flush=True)
        processes.stop(program.proc)
    finally:
        processes.stop_all()


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "picker-shots")
    os.makedirs(out, exist_ok=True)
    full = sample_history()
    shoot(out, "light-full", "light", full, keys=["Down"])
    shoot(out, "light-snips", "light", full, keys=["Down"] * 5)
    shoot(out, "dark-full", "dark", full, keys=["Down"])
    shoot(out, "light-empty", "light", [])
    # The first card's last button (its tip opens downwards, to the left),
    # the third card's first button (its tip opens upwards, centred).
    shoot(out, "light-hover-first", "light", full, pointer=(541, 213))
    shoot(out, "dark-hover-third", "dark", full, pointer=(460, 376))
    shoot(out, "dark-secret-filter", "dark", full, keys=["Tab"] * 6)
    shoot(out, "light-detection", "light", full, copy="AKIAQWERTYUIOPASDFGH")
    shoot(out, "dark-detection", "dark", full, copy="-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----")


if __name__ == "__main__":
    main()
