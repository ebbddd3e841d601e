"""The shell's life under pressure, on the real program: quitting from the
tray while captures, bridge reports and clipboard transfers are in flight,
and the global shortcut pressed while the UI thread is stalled by a slow
outside program. Run under AddressSanitizer too, where a task that outlived
its caller's frame or a thread that ran into teardown is reported."""

import os
import stat
import threading
import time
import uuid

import desktop
from test_listeners import send_report, token_file
from test_picker import (CLIPS_KEY, CONFIG_KEY, activate, colour_count, seed_storage, start_source_window,
                         stored_clips)
from test_tray_shortcut import Bus, Tray, start_watcher

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer")


def sanitizer_report(path):
    if not os.path.exists(path):
        return ""
    with open(path, errors="replace") as f:
        text = f.read()
    return text if any(mark in text for mark in SANITIZER_MARKS) else ""


class Load:
    """Copies with xclip and reports to the GNOME bridge, each on a thread of
    its own, as fast as the peers allow, until stopped."""

    def __init__(self, testcase, x, token, tag):
        self.tag = tag
        self.stop = threading.Event()
        self.copies = 0
        self.reports = 0
        self._threads = [threading.Thread(target=self._copy, args=(testcase, x), daemon=True),
                         threading.Thread(target=self._report, args=(token,), daemon=True)]
        for thread in self._threads:
            thread.start()

    def _copy(self, testcase, x):
        while not self.stop.is_set():
            x.copy_text(f"copied under load {self.tag} {uuid.uuid4()}", testcase.processes)
            self.copies += 1
            # Slower than this, and each copy replaces the owner the watcher
            # is still reading from.
            self.stop.wait(0.3)

    def _report(self, token):
        while not self.stop.is_set():
            try:
                send_report(token, {"text": f"reported under load {self.tag} {uuid.uuid4()}",
                                    "source": "org.gnome.TextEditor"})
                self.reports += 1
            except OSError:
                pass  # the program is on its way out
            self.stop.wait(0.02)

    def end(self):
        self.stop.set()
        for thread in self._threads:
            thread.join(15)


class QuitUnderLoad(desktop.DesktopTestCase):
    ROUNDS = 5

    def test_quit_from_the_tray_exits_zero_while_work_is_in_flight(self):
        x = desktop.XServer(self.processes)
        watcher, watcher_lines = start_watcher(self, x.env)
        bus = Bus()
        source = start_source_window(self, x)
        for round_number in range(self.ROUNDS):
            with self.subTest(round=round_number):
                mark = watcher_lines.mark()
                stderr_path = os.path.join(self.tmp, f"stderr-{round_number}.txt")
                with open(stderr_path, "w") as stderr:
                    program = desktop.Program(self.processes, x.env, stderr=stderr)
                window = desktop.wait_until(
                    lambda: x.find_windows(class_name="quillane-desktop", only_visible=True), timeout=30,
                    message="the main window")[0]
                desktop.wait_until(lambda: colour_count(x, window) > 8, timeout=30, message="the page rendered")
                # Copies are made in another application: the program does
                # not capture what is copied in its own window.
                activate(x, source)
                entry = watcher_lines.wait(
                    lambda l: "registered" in l and watcher_lines.lines.index(l) >= mark, timeout=30,
                    message="the program's tray item")
                tray = Tray(bus, entry["registered"])
                token = desktop.wait_until(lambda: open(token_file(x.env)).read().strip(), timeout=20,
                                           message="the bridge token")
                tag = f"round-{round_number}"
                load = Load(self, x, token, tag)

                def arrived(kind):
                    return any(clip["content"].startswith(f"{kind} under load {tag} ") for clip in stored_clips(x.env))

                try:
                    # Work of both kinds is flowing all the way into the
                    # page's history.
                    desktop.wait_until(lambda: arrived("copied") and arrived("reported"), timeout=30,
                                       message="captures and reports under load")
                    tray.click("Quit Quillane")
                    status = program.proc.wait(30)
                finally:
                    load.end()
                self.assertEqual(status, 0, sanitizer_report(stderr_path))
                self.assertEqual(sanitizer_report(stderr_path), "")
                self.assertGreater(load.copies + load.reports, 0)
                desktop.wait_until(lambda: not x.find_windows(class_name="quillane-desktop"), timeout=10,
                                   message="the window gone")


# A stand-in wl-copy that tells the test it runs, then takes its time: the UI
# thread waits for it, as it does for a slow real one.
SLOW_WL_COPY = """#!/bin/sh
cat > /dev/null
: > '{started}'
sleep {seconds}
: > '{finished}'
exit 0
"""


class ShortcutDuringAStall(desktop.DesktopTestCase):
    def test_the_shortcut_while_the_ui_thread_is_stalled_leaves_the_program_sound(self):
        x = desktop.XServer(self.processes)
        tools = os.path.join(self.tmp, "bin")
        os.makedirs(tools)
        started = os.path.join(self.tmp, "wl-copy-started")
        finished = os.path.join(self.tmp, "wl-copy-finished")
        wl_copy = os.path.join(tools, "wl-copy")
        with open(wl_copy, "w") as f:
            # Longer than the two seconds a window question waits.
            f.write(SLOW_WL_COPY.format(started=started, finished=finished, seconds=4))
        os.chmod(wl_copy, stat.S_IRWXU)
        now = int(time.time() * 1000)
        clip = {"id": f"local_{now}_stall", "user_id": "local", "content": "stalled copy", "content_hash": "a" * 64,
                "source_domain": "app:Terminal", "is_pinned": False, "is_secret": False, "use_count": 1,
                "clip_type": "text", "collection_id": None, "tags": ["desktop"], "metadata": None,
                "created_at": str(now), "last_copied_at": str(now)}
        seed_storage(x.env, {CLIPS_KEY: [clip], CONFIG_KEY: {"hideOnCopy": False}})
        # A Wayland session in name (the writer goes through wl-copy) on the
        # X display, where the key grab works.
        env = dict(x.env, WAYLAND_DISPLAY="quillane-test-absent", PATH=tools + os.pathsep + os.environ["PATH"])
        stderr_path = os.path.join(self.tmp, "stderr.txt")
        with open(stderr_path, "w") as stderr:
            program = desktop.Program(self.processes, env, stderr=stderr)
        window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=30, message="the main window")[0]
        desktop.wait_until(lambda: colour_count(x, window) > 8, timeout=30, message="the page rendered")
        desktop.wait_until(lambda: x.active_window() == window, timeout=10, message="the picker focused")
        time.sleep(0.5)
        x.key("Return")
        desktop.wait_until(lambda: os.path.exists(started), timeout=15, message="wl-copy started")
        # The UI thread now waits for wl-copy; the shortcut's thread asks the
        # window whether it is visible and gives up after its time limit.
        x.run(["xdotool", "key", "ctrl+shift+v"], check=True)
        # Once wl-copy has ended the UI thread runs the abandoned question,
        # then the rest of that toggle (the window shown and focused). The
        # program must carry on: the next press hides the window, and its
        # question runs after the abandoned ones.
        desktop.wait_until(lambda: os.path.exists(finished), timeout=20, message="wl-copy finished")
        desktop.wait_until(lambda: x.is_viewable(window) and x.active_window() == window, timeout=20,
                           message="the window in front after the stall")
        self.assertIsNone(program.proc.poll(), sanitizer_report(stderr_path))
        x.run(["xdotool", "key", "ctrl+shift+v"], check=True)
        desktop.wait_until(lambda: not x.is_viewable(window) or program.proc.poll() is not None, timeout=20,
                           message="the shortcut hides the window after the stall")
        x.run(["xdotool", "key", "ctrl+shift+v"], check=True)
        desktop.wait_until(lambda: x.is_viewable(window) or program.proc.poll() is not None, timeout=20,
                           message="the shortcut shows the window again")
        self.assertIsNone(program.proc.poll(), sanitizer_report(stderr_path))
        self.assertEqual(sanitizer_report(stderr_path), "")


if __name__ == "__main__":
    desktop.main()
