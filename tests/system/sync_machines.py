"""Machines for sync tests: each its own X display, home, data folders and
session bus, running the program built for the stand-in service, signed in
by a stored session. Used by test_sync.py and bench/sync."""

import os

import desktop
import standin
from test_picker import seed_storage, stored_clips

SESSION_KEY = "quillane_desktop_session_v1"


class Machine:
    """One desktop with the program signed in to an account of the stand-in."""

    def __init__(self, processes, root, name, session):
        self.processes = processes
        self.name = name
        self.x = desktop.XServer(processes)
        home = os.path.join(root, name)
        folders = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
                   "XDG_CACHE_HOME": "cache", "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}
        self.env = dict(self.x.env)
        for variable, folder in folders.items():
            path = os.path.join(home, folder)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[variable] = path
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.x.env = self.env
        seed_storage(self.env, {SESSION_KEY: session})
        self.session = session
        self.program = None
        self.window = None

    def start(self):
        # A session bus of its own, so the two programs are two applications.
        self.program = self.processes.start(["dbus-run-session", "--", standin.STANDIN_PROGRAM], env=self.env)
        self.window = desktop.wait_until(
            lambda: self.x.find_windows(class_name="quillane-desktop", only_visible=True),
            timeout=30, message=f"the main window of {self.name}")[0]
        return self

    def stop(self):
        if self.program:
            self.processes.stop(self.program)
            self.program = None

    def copy(self, text):
        return self.x.copy_text(text, self.processes)

    def clips(self):
        try:
            return stored_clips(self.env)
        except ValueError:  # caught mid-write
            return []

    def contents(self):
        return [clip.get("content") for clip in self.clips()]

    def wait_for(self, predicate, message, timeout=20):
        return desktop.wait_until(lambda: predicate(self.clips()), timeout=timeout, interval=0.05,
                                  message=f"{message} on {self.name}")

    def delete_first_clip(self):
        """Clicks the first card's "Move to Trash" button (its last row action)."""
        # At the default 580 x 540 window: the first card's row of actions ends 34 px from the right.
        self.x.run(["xdotool", "mousemove", "--window", str(self.window), "546", "166", "click", "1"],
                   check=True, timeout=10)

    def bring_up_picker(self):
        """Hides the picker with Ctrl+Shift+V when it shows, then brings it up the same way."""
        if self.x.is_viewable(self.window):
            self.x.key("ctrl+shift+v")
            desktop.wait_until(lambda: not self.x.is_viewable(self.window), timeout=10,
                               message=f"the picker of {self.name} hidden")
        self.x.key("ctrl+shift+v")
        desktop.wait_until(lambda: self.x.is_viewable(self.window), timeout=10,
                           message=f"the picker of {self.name} shown")
