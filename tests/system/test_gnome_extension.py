"""The GNOME Shell companion extension on a real headless GNOME Shell,
installed with `cmake --install`: texts copied with Ctrl+C in GTK
applications reach the real program's stored history tagged with the
application, a password manager's copy does not, and the shell's
re-announcement of a text when its owner exits is not reported again. A
stand-in listener speaking the bridge's protocol shows the reports exactly:
their bodies, the token, the re-read after a refusal, and silence while the
token file is missing.

One shell serves every test here; each test starts its own applications.
The whole module runs in a network namespace of its own, so the bridge's
fixed port is not shared with other tests on the machine."""

import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import uuid

import desktop
import private_network
from gnome_session import GnomeSession
from test_listeners import BRIDGE_PORT, listening_inode, owns_socket, send_report, token_file
from test_picker import read_storage, stored_clips

EXTENSION_UUID = "clipboard-bridge@quillane.app"
HINT = "x-kde-passwordManagerHint"

# A GTK application with one entry holding a text. "plain" copies with the
# entry's own Ctrl+C; "password" answers Ctrl+C the way a password manager
# does, marking the copy with the hint type.
GTK_APP = r"""
import sys, gi
gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk

app_id, title, text, mode, hint = sys.argv[1:6]

def activate(app):
    window = Gtk.ApplicationWindow(application=app, title=title)
    entry = Gtk.Entry()
    entry.set_text(text)
    window.set_child(entry)

    def copy_as_password_manager(controller, keyval, keycode, state):
        if keyval != Gdk.KEY_c or not state & Gdk.ModifierType.CONTROL_MASK:
            return False
        window.get_clipboard().set_content(Gdk.ContentProvider.new_union([
            Gdk.ContentProvider.new_for_bytes("text/plain;charset=utf-8", GLib.Bytes.new(text.encode())),
            Gdk.ContentProvider.new_for_bytes(hint, GLib.Bytes.new(b"secret"))]))
        return True

    if mode == "password":
        keys = Gtk.EventControllerKey()
        keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
        keys.connect("key-pressed", copy_as_password_manager)
        window.add_controller(keys)
    window.present()
    entry.grab_focus()

app = Gtk.Application(application_id=app_id)
app.connect("activate", activate)
app.run([])
"""


class StandInListener:
    """Speaks the bridge listener's protocol on its port and records the
    requests that carry one of `tokens`: the port is fixed, so other tests on
    this machine may send their own reports here. A refused token can make it
    replace the token file first, as a restarted program would."""

    def __init__(self, token_path, tokens):
        self.token_path = token_path
        self.tokens = set(tokens)
        self.requests = []
        self.accepted_token = None
        self.replace_token_with = None
        listener = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = json.loads(self.rfile.read(length))
                token = self.headers.get("x-quillane-token")
                if token not in listener.tokens:
                    self.answer(b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n")
                    return
                listener.requests.append({"token": token, "body": body, "path": self.path})
                if token != listener.accepted_token:
                    if listener.replace_token_with:
                        with open(listener.token_path, "w") as f:
                            f.write(listener.replace_token_with)
                        listener.replace_token_with = None
                    self.answer(b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n")
                else:
                    self.answer(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")

            def answer(self, raw):
                self.close_connection = True
                self.wfile.write(raw)

            def log_message(self, *args):
                pass

        http.server.HTTPServer.allow_reuse_address = True
        self.server = http.server.HTTPServer(("127.0.0.1", BRIDGE_PORT), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def texts(self):
        return [r["body"].get("text") for r in self.requests]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def wait_for_free_port():
    # The port is fixed: another run of the program on this machine may hold it.
    desktop.wait_until(lambda: listening_inode(BRIDGE_PORT) is None, timeout=180, interval=0.5,
                       message="port 47821 free")


def start_stand_in(token_path, tokens):
    for attempt in range(3):
        wait_for_free_port()
        try:
            return StandInListener(token_path, tokens)
        except OSError:  # taken again in the meantime
            if attempt == 2:
                raise


class GnomeCompanion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.processes = desktop.Processes()
        cls.root = tempfile.mkdtemp(prefix="quillane-gnome-")

        def install(prefix):
            subprocess.run(["cmake", "--install", desktop.BUILD_DIR, "--prefix", prefix,
                            "--component", "gnome-shell-extension"], check=True, capture_output=True, timeout=60)

        try:
            cls.gnome = GnomeSession(cls.processes, cls.root, [EXTENSION_UUID], install)
        except BaseException:
            cls.processes.stop_all()
            shutil.rmtree(cls.root, True)
            raise
        cls.env = cls.gnome.wayland_env

    @classmethod
    def tearDownClass(cls):
        cls.gnome.stop()
        shutil.rmtree(cls.root, True)

    def setUp(self):
        self.processes = desktop.Processes()
        self.addCleanup(self.processes.stop_all)
        path = token_file(self.env)
        if os.path.exists(path):
            os.remove(path)

    def tearDown(self):
        result = self._outcome.result
        if any(test is self for test, _ in result.errors + result.failures):
            print("--- gnome-shell's output, last lines\n" + self.gnome.log_text()[-6000:])

    # --- helpers -----------------------------------------------------------
    def start_app(self, app_id, text, mode="plain", title=None):
        """Starts a GTK application holding `text` and gives it the focus."""
        proc = self.processes.start(["/usr/bin/python3", "-c", GTK_APP, app_id, title or app_id, text, mode, HINT],
                                    env=self.env)
        self.gnome.focus(app_id)
        return proc

    def copy_in(self, app_id, text, mode="plain", title=None):
        """Starts an application with `text`, selects it all and copies it,
        as a user would, with Ctrl+A and Ctrl+C."""
        proc = self.start_app(app_id, text, mode, title)
        self.select_all_and_copy(app_id, text)
        return proc

    def select_all_and_copy(self, app_id, text):
        # On a loaded machine a key can arrive without its modifier, or
        # after the focus moved: then the clipboard stays as it was, no owner
        # changes and nothing is reported, so the keys are simply sent again.
        for attempt in range(3):
            self.gnome.focus(app_id)
            self.gnome.chord("Control_L", "a")
            self.gnome.chord("Control_L", "c")
            try:
                desktop.wait_until(lambda: self.gnome.clipboard_text() == text, timeout=5, interval=0.1,
                                   message=f"{text!r} on the clipboard")
                return
            except AssertionError:
                if attempt == 2:
                    raise

    def start_program(self):
        """The real program on the GNOME session, with its bridge listening
        and its page taking captures."""
        for _ in range(3):
            wait_for_free_port()
            program = desktop.Program(self.processes, self.env)
            inode = desktop.wait_until(lambda: listening_inode(BRIDGE_PORT), timeout=30,
                                       message="a listener on port 47821")
            if owns_socket(program.pid, inode):
                break
            self.processes.stop(program.proc)
        else:
            self.fail("port 47821 stayed taken by another program")
        with open(token_file(self.env)) as f:
            token = f.read()
        # Reports made before the page has loaded are lost, and each probe
        # text is recorded once: send fresh ones until one is kept.
        probes = []

        def page_takes_captures():
            probes.append(f"probe {uuid.uuid4()}")
            send_report(token, {"text": probes[-1], "source": "org.example.Probe"})
            time.sleep(0.3)
            return any(c.get("content") in probes for c in stored_clips(self.env))

        desktop.wait_until(page_takes_captures, timeout=30, interval=0.2, message="the page taking captures")
        return program

    def clip(self, text):
        return desktop.wait_until(lambda: [c for c in stored_clips(self.env) if c.get("content") == text],
                                  timeout=20, message=f"{text!r} in the history")[0]

    # --- tests -------------------------------------------------------------
    def test_the_installed_extension_is_the_format_of_this_shell(self):
        directory = os.path.join(self.gnome.extensions_dir, EXTENSION_UUID)
        with open(os.path.join(directory, "metadata.json")) as f:
            metadata = json.load(f)
        self.assertEqual(metadata["uuid"], EXTENSION_UUID)
        major = self.gnome.version.split(".")[0]
        self.assertIn(major, metadata["shell-version"])
        state = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                                "--object-path", "/org/gnome/Shell", "--method",
                                "org.gnome.Shell.Extensions.GetExtensionInfo", EXTENSION_UUID],
                               env=self.gnome.env, capture_output=True, text=True, timeout=20).stdout
        # State 1 is "enabled": loaded and running without an error.
        self.assertIn("'state': <1.0>", state)

    def test_copies_reach_the_history_tagged_with_their_application(self):
        program = self.start_program()
        note = f"Agenda for the Thursday review {uuid.uuid4()}"
        notes = self.copy_in("org.example.ScratchNotes", note, title="Scratch notes")
        self.assertEqual(self.clip(note)["source_domain"], "app:ScratchNotes")
        self.processes.stop(notes)

        # A password manager's copy is held back. Reports are handled in
        # order, so once the next copy is in, the one before was handled.
        secret = f"correct horse battery {uuid.uuid4().hex[:8]}"
        vault = self.copy_in("org.example.PasswordSafe", secret, mode="password")
        after = f"Second note {uuid.uuid4()}"
        notes = self.copy_in("org.example.ScratchNotes", after)
        self.clip(after)
        self.assertNotIn(secret, json.dumps(read_storage(self.env)))

        # The owner of a text exits: the shell takes the text over and
        # announces it again; the history holds it once.
        self.processes.stop(notes)
        last = f"Third note {uuid.uuid4()}"
        self.copy_in("org.example.ScratchNotes", last)
        self.clip(last)
        self.assertNotIn(secret, json.dumps(read_storage(self.env)))
        contents = [c.get("content") for c in stored_clips(self.env)]
        self.assertEqual([contents.count(note), contents.count(after)], [1, 1])
        self.processes.stop(vault)

    def test_reports_as_the_listener_receives_them(self):
        path = token_file(self.env)
        token = "t" * 64
        fresh = "f" * 64
        listener = start_stand_in(path, [token, fresh])
        self.addCleanup(listener.close)
        listener.accepted_token = token

        # Without a token file nothing is sent. Once it is there, the shell's
        # re-announcement of the text when its owner exits sends the report
        # that could not go before.
        before = f"before the token {uuid.uuid4()}"
        notes = self.copy_in("org.example.ScratchNotes", before, title="Scratch notes")
        first = f"first {uuid.uuid4()}"
        other = self.copy_in("org.example.Sketchbook", first, title="Sketches")
        self.assertEqual(listener.requests, [])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(token)
        self.processes.stop(notes)  # not the owner any more: nothing happens
        self.processes.stop(other)
        desktop.wait_until(lambda: first in listener.texts(), message="the report after the owner exited")
        self.assertEqual(listener.requests, [{"token": token, "path": "/clip", "body": {
            "text": first, "source": "org.example.Sketchbook", "windowTitle": "Sketches", "ignore": False}}])
        notes = self.copy_in("org.example.ScratchNotes", before, title="Scratch notes")
        desktop.wait_until(lambda: before in listener.texts(), message="a copy after the token file appeared")

        # A password manager's copy is reported to be ignored; when it exits
        # the shell announces the text again, which is not reported.
        secret = f"hunter {uuid.uuid4().hex[:8]}"
        vault = self.copy_in("org.example.PasswordSafe", secret, mode="password", title="Vault")
        desktop.wait_until(lambda: secret in listener.texts(), message="the password report")
        self.assertEqual(listener.requests[-1]["body"], {
            "text": secret, "source": "org.example.PasswordSafe", "windowTitle": "Vault", "ignore": True})
        self.processes.stop(vault)

        # The program restarted with a new token, which the extension sees
        # only in the file once its report is refused: it reads it once more.
        listener.accepted_token = fresh
        listener.replace_token_with = fresh
        refused = f"after a restart {uuid.uuid4()}"
        self.processes.stop(notes)
        notes = self.copy_in("org.example.ScratchNotes", refused, title="Scratch notes")
        desktop.wait_until(lambda: listener.texts().count(refused) == 2,
                           message=f"the report sent again (requests: {listener.requests})")
        self.assertEqual([r["token"] for r in listener.requests[-2:]], [token, fresh])
        self.processes.stop(notes)
        last = f"last {uuid.uuid4()}"
        self.copy_in("org.example.ScratchNotes", last)
        desktop.wait_until(lambda: last in listener.texts(), message="the last report")
        self.assertEqual(listener.texts(), [first, before, secret, refused, refused, last])


if __name__ == "__main__":
    private_network.enter_for_this_script()
    desktop.main()
