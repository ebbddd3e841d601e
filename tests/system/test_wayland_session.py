"""Wayland as a session of its own: background capture on a compositor with
the data-control protocol (headless Sway, started once for the suite), the
source tag from Sway's IPC, --toggle on the real program, the portal's
global shortcut through a stand-in portal on the session bus, and the
focus-triggered reader on weston, which has no data-control protocol."""

import base64
import hashlib
import json
import os
import subprocess
import sys
import time
import unittest

import desktop
from desktop import Processes, wait_until
from sway import HeadlessSway
from capture_probe_driver import CaptureProbe, png_bytes

sys.path.insert(0, os.path.dirname(__file__))
from test_picker import stored_clips  # noqa: E402

PORTAL = os.path.join(desktop.SOURCE_DIR, "tests", "support", "portal_stand_in.py")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# A native Wayland window whose app id Sway reports as the focused one.
SOURCE_WINDOW = r"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
GLib.set_prgname("org.gnome.TextEditor")
w = Gtk.Window(title="notes.txt")
w.set_default_size(300, 200)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def own_storage(testcase, env):
    """The program's page storage in folders of this test alone."""
    env = dict(env)
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(testcase.tmp, name.lower())
        os.makedirs(env[name], exist_ok=True)
    return env


def never(predicate, seconds):
    """True when `predicate` stays false for the whole period: the only way
    to see that something does not happen."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return False
        time.sleep(0.05)
    return True


def child_pids(pid):
    """Children of every thread of the process (the watch is started by one
    of its threads)."""
    out = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            out += [int(p) for p in f.read().split()]
    return out


def preload_of(pid):
    """The libraries a process was started with preloaded ("" for none)."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        for entry in f.read().split(b"\0"):
            if entry.startswith(b"LD_PRELOAD="):
                return entry.split(b"=", 1)[1].decode()
    return ""


class Lines:
    """JSON lines of a helper's standard output, read as they come."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = []
        import threading
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.append(json.loads(raw))

    def wait(self, predicate, timeout=20, message="a line"):
        return wait_until(lambda: next((l for l in list(self.lines) if predicate(l)), None), timeout=timeout,
                          message=message)


class OnSway(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Processes()
        try:
            cls.sway = HeadlessSway(cls.session)
            cls.env = cls.sway.env(os.environ)
            # Headless Sway has no input device; without a keyboard no window
            # is ever given the keyboard focus. A virtual one stays for the suite.
            cls.session.start(["wtype", "-s", "86400000"], env=cls.env)
            wait_until(lambda: any(i.get("type") == "keyboard" for i in cls.sway.message(100)), timeout=15,
                       message="a keyboard on the seat")
        except Exception:
            cls.session.stop_all()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.stop_all()
        cls.sway.close()

    def setUp(self):
        self.processes = Processes()
        self.addCleanup(self.processes.stop_all)
        import tempfile, shutil
        self.tmp = tempfile.mkdtemp(prefix="quillane-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    # --- peers ---------------------------------------------------------------
    def wl_copy(self, data, type_name=None):
        argv = ["wl-copy"] + (["--type", type_name] if type_name else [])
        subprocess.run(argv, env=self.env, input=data.encode() if isinstance(data, str) else data, check=True,
                       timeout=10)

    def start_program(self, *args, env=None):
        stderr = open(os.path.join(self.tmp, "program.err"), "w+b")
        self.addCleanup(stderr.close)
        proc = self.processes.start([desktop.PROGRAM, *args], env=env or own_storage(self, self.env), stderr=stderr)
        proc.stderr_file = stderr
        return proc

    def shown(self, proc, message="the window shown and focused"):
        return wait_until(lambda: (w := self.sway.window_of(proc.pid)) and w.get("focused") and w, timeout=30,
                          message=message)

    def hidden(self, proc, message="the window hidden"):
        wait_until(lambda: self.sway.window_of(proc.pid) is None, timeout=15, message=message)

    def settle(self, proc):
        """Gives a window that Sway shows as focused time to receive the
        keyboard focus itself (nothing outside shows when it has): a press
        before that brings the window to the front instead of hiding it, as
        the shortcut does for a window without the focus."""
        self.assertTrue(never(lambda: self.sway.window_of(proc.pid) is None, 1.0))

    def toggle(self, env):
        result = subprocess.run([desktop.PROGRAM, "--toggle"], env=env, capture_output=True, timeout=30)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def stderr_of(self, proc):
        proc.stderr_file.flush()
        with open(proc.stderr_file.name, "rb") as f:
            return f.read()

    def wait_for_watch(self, probe):
        """The watch reports once it is connected: copies until one is
        captured, then waits for the last of them, so that the events that
        follow are the test's. Gives the count of events so far."""
        copies = []

        def running():
            if probe.changes():
                return True
            copies.append(f"warming up {len(copies)}")
            self.wl_copy(copies[-1])
            return False

        wait_until(running, timeout=20, interval=0.5, message="the watch running")
        wait_until(lambda: any(c["content"] == copies[-1] for c in probe.changes()), message="the last warm-up copy")
        return len(probe.changes())

    # --- background capture --------------------------------------------------
    def test_every_offer_is_captured_once_in_the_background(self):
        self.processes.start([PYTHON, "-c", SOURCE_WINDOW], env=self.env)
        wait_until(lambda: any(w.get("app_id") == "org.gnome.TextEditor" and w.get("focused")
                               for w in self.sway.windows()), timeout=20, message="the source window focused")
        # Text already on the clipboard when the watch starts is not a new copy.
        self.wl_copy("on the clipboard before the watch")
        probe = CaptureProbe(self.processes, self.env)
        probe.call("data_control")
        base = self.wait_for_watch(probe)

        self.wl_copy("copied in the editor")
        change = probe.wait_for_changes(base + 1)[base]
        self.assertEqual((change["kind"], change["content"]), ("text", "copied in the editor"))
        self.assertEqual(change["sourceDomain"], "app:TextEditor", "the tag comes from Sway's IPC")

        # The same text again is no new content; the PNG that follows is.
        self.wl_copy("copied in the editor")
        image = png_bytes(40, 30, 9)
        self.wl_copy(image, "image/png")
        changes = probe.wait_for_changes(base + 2)[base:]
        self.assertEqual([c["kind"] for c in changes], ["text", "image"])
        self.assertEqual(changes[1]["contentHash"], hashlib.sha256(image).hexdigest())
        self.assertEqual((changes[1]["width"], changes[1]["height"]), (40, 30))

        # Pause holds copies back; on resume what is on the clipboard then is
        # captured, once.
        probe.call("pause", True)
        self.wl_copy("first while paused")
        self.wl_copy("second while paused")
        self.assertTrue(never(lambda: len(probe.changes()) > base + 2, 1.5), probe.changes())
        probe.call("pause", False)
        changes = probe.wait_for_changes(base + 3)[base:]
        self.assertEqual(changes[2]["content"], "second while paused")

        # Our own writes are not captured again; the copy after each is.
        self.assertTrue(probe.call("write_text", "put back by us")["ok"])
        self.wl_copy("after our text")
        probe.wait_for_changes(base + 4)
        ours = png_bytes(12, 12, 3)
        self.assertTrue(probe.call("write_image", "data:image/png;base64," + base64.b64encode(ours).decode())["ok"])
        self.wl_copy("after our image")
        changes = probe.wait_for_changes(base + 5)[base:]
        self.assertEqual([c["content"] for c in changes[2:]],
                         ["second while paused", "after our text", "after our image"])
        self.assertTrue(never(lambda: len(probe.changes()) > base + 5, 0.5))

        # Deleted from the history, the same text copied anew is a new copy.
        probe.call("forget", hashlib.sha256(b"after our image").hexdigest())
        self.wl_copy("after our image")
        self.assertEqual(probe.wait_for_changes(base + 6)[-1]["content"], "after our image")
        self.assertNotIn("on the clipboard before the watch", [c["content"] for c in probe.changes()])

    def test_toggle_command_and_capture_while_hidden(self):
        env = own_storage(self, self.env)
        # No instance runs: --toggle starts the program with the picker shown.
        program = self.start_program("--toggle", env=env)
        self.shown(program)
        self.toggle(env)
        self.hidden(program, "hidden by --toggle")

        picture = png_bytes(24, 16, 4)
        picture_hash = hashlib.sha256(picture).hexdigest()

        def ours(clips):
            return [c for c in clips if c["content"] == "copied while the picker is hidden"
                    or c["content_hash"] == picture_hash]

        self.wl_copy("copied while the picker is hidden")
        wait_until(lambda: ours(stored_clips(env)), timeout=30, message="the text copy in the history")
        self.wl_copy(picture, "image/png")

        # Both were captured while hidden (the focus-triggered reader stands
        # aside, and would only find the image); a page that had not finished
        # loading before the window went away takes the events once shown.
        self.toggle(env)
        self.shown(program, "shown again by --toggle")
        # On Wayland too neither the window's process nor the web process has
        # loaded a GL driver.
        self.assertEqual(desktop.gl_drivers(program.pid), set())
        # The webview's processes start with libraries preloaded for their
        # symbol look-ups; the clipboard watch the program started after them,
        # and every copy's reader it runs, load only their own.
        # A copy's reader may be running, or just ending, as they are listed.
        preloads = {}
        web = []
        for pid in child_pids(program.pid):
            try:
                name = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
                preloads.setdefault(name, set()).add(preload_of(pid))
            except OSError:
                continue
            if name == "WebKitWebProcess":
                web.append(pid)
        self.assertEqual(len(web), 1)
        self.assertEqual(desktop.gl_drivers(web[0]), set())
        self.assertNotIn("", preloads["WebKitWebProcess"])
        self.assertEqual(preloads.get("wl-paste"), {""}, preloads)
        clips = wait_until(lambda: len(ours(stored_clips(env))) >= 2 and ours(stored_clips(env)), timeout=30,
                           message="both copies in the history")
        self.assertEqual(sorted(c["clip_type"] for c in clips), ["image", "text"])
        self.assertTrue(never(lambda: len(ours(stored_clips(env))) > 2, 1.0), "each copy was captured once")
        self.assertEqual(self.stderr_of(program), b"")

    # --- the portal's shortcut -----------------------------------------------
    def start_portal(self, *args):
        proc = self.processes.start([PYTHON, PORTAL, *args], env=self.env, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE)
        lines = Lines(proc)
        lines.wait(lambda l: l.get("ready"), message="the stand-in portal")
        return proc, lines

    def send(self, portal, command, lines):
        count = len([l for l in lines.lines if "sent" in l])
        portal.stdin.write((command + "\n").encode())
        portal.stdin.flush()
        wait_until(lambda: len([l for l in lines.lines if "sent" in l]) > count, message=command)

    def test_the_portal_binds_the_shortcut_and_activated_toggles(self):
        portal, lines = self.start_portal()
        env = own_storage(self, self.env)
        program = self.start_program(env=env)
        bind = lines.wait(lambda l: l.get("call") == "BindShortcuts", message="BindShortcuts")
        create = lines.wait(lambda l: l.get("call") == "CreateSession", message="CreateSession")
        self.assertTrue(create["options"].get("handle_token") and create["options"].get("session_handle_token"))
        self.assertEqual(bind["shortcuts"], [["toggle-picker", {"description": "Show the clipboard picker",
                                                               "preferred_trigger": "CTRL+SHIFT+v"}]])
        self.assertTrue(bind["session"].endswith("/" + create["options"]["session_handle_token"]))
        self.shown(program)
        self.settle(program)

        # Each press toggles; letting go of the keys does nothing.
        self.send(portal, "activate toggle-picker", lines)
        self.hidden(program, "hidden by Activated")
        self.send(portal, "activate toggle-picker", lines)
        self.shown(program, "shown by Activated")
        self.settle(program)
        self.send(portal, "deactivate toggle-picker", lines)
        self.send(portal, "activate some-other-shortcut", lines)
        self.assertTrue(never(lambda: self.sway.window_of(program.pid) is None, 1.0),
                        "Deactivated and other ids toggle nothing")
        self.send(portal, "activate toggle-picker", lines)
        self.hidden(program, "hidden by the next press")
        self.assertEqual(self.stderr_of(program), b"")

    def test_a_refusing_or_absent_portal_changes_nothing(self):
        cases = [
            (["--no-shortcuts", "--rogue-sender"], None),
            (["--create-response", "2", "--rogue-sender"], "CreateSession"),
            (["--bind-response", "1"], "BindShortcuts"),
            (["--bind-error"], "BindShortcuts"),
        ]
        for args, last_call in cases:
            with self.subTest(portal=args):
                portal, lines = self.start_portal(*args)
                env = own_storage(self, self.env)
                program = self.start_program(env=env)
                if last_call:
                    lines.wait(lambda l: l.get("call") == last_call, message=last_call)
                self.shown(program)
                self.settle(program)
                # An Activated signal now (to the session the user declined, or
                # naming one that does not exist) toggles nothing: the --toggle
                # after it hides the window rather than showing it again.
                self.send(portal, "activate toggle-picker", lines)
                self.toggle(env)
                self.hidden(program, "hidden by --toggle alone")
                self.assertEqual(self.stderr_of(program), b"", "nothing is logged")
                self.processes.stop(program)
                self.processes.stop(portal)


class OnWeston(desktop.DesktopTestCase):
    """weston offers no data-control protocol: no background watch runs and
    the focus-triggered reader captures when the window gains the focus."""

    def test_focus_triggered_capture_still_works(self):
        x = desktop.XServer(self.processes, window_manager=False)
        wayland = desktop.NestedWayland(self.processes, x)
        env = own_storage(self, dict(wayland.env))
        env.pop("DISPLAY", None)
        env["WAYLAND_DISPLAY"] = os.path.join(os.environ["XDG_RUNTIME_DIR"], wayland.socket)
        program = self.processes.start([desktop.PROGRAM, "--hidden"], env=env)

        def children():
            out = subprocess.run(["ps", "--ppid", str(program.pid), "-o", "args="], capture_output=True, text=True)
            return out.stdout

        # No wl-paste --watch runs there.
        wait_until(lambda: "WebKitWebProcess" in children(), timeout=30, message="the page's process")
        wait_until(lambda: "wl-paste --watch" not in children(), timeout=15, message="the watch to end")
        subprocess.run(["wl-copy"], input=b"copied before the picker came up", env=env, check=True, timeout=10)
        self.assertTrue(never(lambda: stored_clips(env), 1.0), "nothing is read without the focus")
        subprocess.run([desktop.PROGRAM, "--toggle"], env=env, check=True, timeout=30)
        clips = wait_until(lambda: stored_clips(env), timeout=30, message="the copy read on focus")
        self.assertEqual([c["content"] for c in clips], ["copied before the picker came up"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
