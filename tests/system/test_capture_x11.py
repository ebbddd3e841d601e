"""Clipboard capture on X11: the real watcher, commands and clipboard under
Xvfb with openbox, with xclip and a multi-type owner as the other programs.
The probe prints every emitted event, so these are the events the page would
get."""

import base64
import os
import random
import signal
import string
import time

from desktop import DesktopTestCase, XServer, main, wait_until
from capture_probe_driver import CaptureProbe, png_bytes, start_owner


class CaptureOnX11(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = XServer(self.processes)
        # The active window whose class tags the copies: a terminal.
        start_owner(self.processes, self.x.env, [], window_class="Gnome-terminal")
        wait_until(lambda: self.x.active_window() and "Gnome-terminal" in self.x.xprop(self.x.active_window(), "WM_CLASS"),
                   message="terminal window active")
        self.copy("on the clipboard at start")
        wait_until(lambda: self.x.clipboard_text() == "on the clipboard at start", message="xclip owns the clipboard")
        self.probe = CaptureProbe(self.processes, self.x.env)
        self.assertTrue(self.probe.call("watch")["ok"])

    def copy(self, text):
        proc = self.x.copy_text(text, self.processes)
        # xclip holds the clipboard once it answers.
        wait_until(lambda: self.x.clipboard_targets(), message="xclip ready")
        return proc

    def copy_png(self, data):
        proc = self.x.copy_text(data, self.processes, target="image/png")
        wait_until(lambda: "image/png" in self.x.clipboard_targets(), message="xclip offers the PNG")
        return proc

    def test_each_new_copy_is_emitted_once_with_the_active_windows_tag(self):
        self.copy("alpha")
        first = self.probe.wait_for_changes(1)[0]
        self.assertEqual(first["kind"], "text")
        self.assertEqual(first["content"], "alpha")
        self.assertEqual(first["sourceDomain"], "app:Terminal")
        self.assertEqual(list(first.keys()),
                         ["kind", "content", "contentHash", "imageBase64", "width", "height", "sourceDomain", "copiedAt"])

        # Repeats and line-ending or white-space variants are the same content;
        # the next different copy shows that none of them was announced.
        for variant in ["alpha", "alpha\r\n", "  alpha\n", "\talpha  "]:
            self.copy(variant)
            time.sleep(0.5)  # one watcher cycle for each owner
        self.copy("beta")
        changes = self.probe.wait_for_changes(2)
        self.assertEqual([c["content"] for c in changes], ["alpha", "beta"])

        image = png_bytes(40, 30, 1)
        self.copy_png(image)
        changes = self.probe.wait_for_changes(3)
        self.assertEqual(changes[2]["kind"], "image")
        self.assertEqual(changes[2]["content"], "Clipboard Image (40x30)")
        self.assertEqual((changes[2]["width"], changes[2]["height"]), (40, 30))
        self.assertTrue(changes[2]["imageBase64"].startswith("data:image/png;base64,"))

        # The same image from a new owner is not announced again.
        self.copy_png(image)
        time.sleep(1.0)
        self.copy("gamma")
        changes = self.probe.wait_for_changes(4)
        self.assertEqual([c["content"] for c in changes][3:], ["gamma"])

    def test_each_copy_is_tagged_with_the_window_active_when_it_was_read(self):
        terminal = self.x.active_window()
        editor_proc = start_owner(self.processes, self.x.env, [], window_class="Code")
        editor = wait_until(lambda: (w := self.x.active_window()) != terminal and w, message="the editor active")

        def activate(window):
            self.x.run(["xdotool", "windowactivate", "--sync", str(window)], timeout=10)
            wait_until(lambda: self.x.active_window() == window, message=f"window {window} active")

        # Switching between copies: each capture asks the window afresh.
        steps = [(None, "in the editor", "app:VS Code"), (terminal, "in the terminal", "app:Terminal"),
                 (editor, "in the editor again", "app:VS Code")]
        for count, (window, text, tag) in enumerate(steps, start=1):
            if window:
                activate(window)
            self.copy(text)
            changes = self.probe.wait_for_changes(count)
            self.assertEqual((changes[-1]["content"], changes[-1]["sourceDomain"]), (text, tag))

        # The editor goes away; the window manager gives the terminal the
        # focus, and nothing of the editor is kept for the next copy.
        self.processes.stop(editor_proc)
        wait_until(lambda: self.x.active_window() == terminal, message="the terminal active again")
        self.copy("after the editor closed")
        changes = self.probe.wait_for_changes(4)
        self.assertEqual((changes[-1]["content"], changes[-1]["sourceDomain"]),
                         ("after the editor closed", "app:Terminal"))

    def test_a_text_and_an_image_on_offer_give_the_text_first(self):
        path = os.path.join(self.tmp, "picture.png")
        with open(path, "wb") as f:
            f.write(png_bytes(16, 8, 2))
        start_owner(self.processes, self.x.env, [("UTF8_STRING", "caption text"), ("image/png", "@" + path)])
        changes = self.probe.wait_for_changes(2)
        # The text is new and wins; once it is known the image is examined.
        self.assertEqual([c["kind"] for c in changes], ["text", "image"])
        self.assertEqual(changes[0]["content"], "caption text")

    def test_our_own_writes_are_not_captured_again(self):
        result = self.probe.call("write_text", "from the history")
        self.assertTrue(result["ok"], result)
        wait_until(lambda: self.x.clipboard_text() == "from the history", message="our text served to xclip")

        self.copy_png(png_bytes(24, 12, 3))
        captured = self.probe.wait_for_changes(1)[0]
        self.assertEqual(captured["kind"], "image")
        result = self.probe.call("write_image", captured["imageBase64"])
        self.assertTrue(result["ok"], result)
        wait_until(lambda: "image/png" in self.x.clipboard_targets(), message="our image offered")
        time.sleep(1.5)  # the watcher reads our image back in these cycles
        self.copy("after our writes")
        changes = self.probe.wait_for_changes(2)
        self.assertEqual([c["kind"] for c in changes], ["image", "text"])
        self.assertEqual(changes[1]["content"], "after our writes")

    def test_a_revealed_secret_is_offered_with_the_password_manager_hint(self):
        result = self.probe.call("write_secret", "sk_live_4eC39HqLyjWDarjtT1zdp7dc")
        self.assertTrue(result["ok"], result)
        wait_until(lambda: "x-kde-passwordManagerHint" in self.x.clipboard_targets(), message="hint offered")
        self.assertEqual(self.x.clipboard_text(), "sk_live_4eC39HqLyjWDarjtT1zdp7dc")
        hint = self.x.run(["xclip", "-selection", "clipboard", "-o", "-t", "x-kde-passwordManagerHint"], timeout=5)
        self.assertEqual(hint.stdout, "secret")
        # Even with the recorded hash gone, no path captures the marked text.
        self.probe.call("store_hash", "")
        self.assertFalse(self.probe.call("capture_now")["value"])
        # The clearing write leaves an empty text without the hint.
        self.assertTrue(self.probe.call("write_text", "")["ok"])
        wait_until(lambda: "x-kde-passwordManagerHint" not in self.x.clipboard_targets(), message="hint withdrawn")
        self.assertEqual(self.x.clipboard_text(), "")
        self.copy("after the secret")
        changes = self.probe.wait_for_changes(1)
        self.assertEqual([c["content"] for c in changes], ["after the secret"])
    def test_what_this_process_owns_is_never_captured(self):
        # As the webview's own copies: the clipboard taken by this process with
        # no hash recorded. The owner tells.
        result = self.probe.call("own_text", "selected and copied inside the page")
        self.assertTrue(result["ok"], result)
        wait_until(lambda: self.x.clipboard_text() == "selected and copied inside the page", message="served to xclip")
        time.sleep(1.2)  # a few watcher cycles over our own content
        self.copy("then copied in the terminal")
        changes = self.probe.wait_for_changes(1)
        time.sleep(0.5)
        self.assertEqual([c["content"] for c in self.probe.changes()], ["then copied in the terminal"])

    def test_deleted_content_comes_back_with_a_new_copy_only(self):
        self.copy("deleted, then copied again")
        first = self.probe.wait_for_changes(1)[0]
        self.assertTrue(self.probe.call("forget", first["contentHash"])["ok"])
        time.sleep(1.5)  # it stays on the clipboard: nothing comes back
        self.assertEqual(len(self.probe.changes()), 1)
        self.copy("deleted, then copied again")
        second = self.probe.wait_for_changes(2)[1]
        self.assertEqual(second["contentHash"], first["contentHash"])
        self.assertEqual(second["sourceDomain"], "app:Terminal")
        # A repeat of the same copy is a repeat again.
        self.copy("deleted, then copied again")
        time.sleep(1.0)
        self.copy("next")
        self.assertEqual([c["content"] for c in self.probe.wait_for_changes(3)][2:], ["next"])

    def test_writers_fail_with_their_messages(self):
        bad = self.probe.call("write_image", "data:image/png;base64,iVBORw0KGgo")
        self.assertFalse(bad["ok"])
        self.assertTrue(bad["error"].startswith("Invalid image base64: "), bad)
        not_image = self.probe.call("write_image", "data:image/png;base64," + base64.b64encode(b"plain words").decode())
        self.assertFalse(not_image["ok"])
        self.assertTrue(not_image["error"].startswith("Invalid image data: "), not_image)

    def test_pause_stops_capture_within_a_cycle_and_new_content_follows_resume(self):
        self.assertTrue(self.probe.call("pause", True)["ok"])
        time.sleep(0.5)  # the cycle that may have started before the pause
        self.copy("copied while paused")
        time.sleep(1.5)  # three cycles
        self.assertEqual(self.probe.changes(), [])
        self.assertTrue(self.probe.call("pause", False)["ok"])
        changes = self.probe.wait_for_changes(1)
        self.assertEqual(changes[0]["content"], "copied while paused")

        # The on-demand capture reads nothing while paused.
        self.probe.call("pause", True)
        self.copy("another while paused")
        self.assertFalse(self.probe.call("capture_now")["value"])

    def test_a_password_managers_copy_is_held_back(self):
        start_owner(self.processes, self.x.env,
                    [("UTF8_STRING", "correct horse battery"), ("x-kde-passwordManagerHint", "secret")])
        self.assertFalse(self.probe.call("capture_now")["value"])
        time.sleep(1.0)
        self.copy("an ordinary copy")
        changes = self.probe.wait_for_changes(1)
        self.assertEqual([c["content"] for c in changes], ["an ordinary copy"])

    def test_an_owner_that_never_answers_does_not_stop_the_watcher(self):
        hung = start_owner(self.processes, self.x.env, [("UTF8_STRING", "never served")], hang=True)
        time.sleep(3.0)  # several reads run into the time limit
        started = time.monotonic()
        self.assertFalse(self.probe.call("capture_now", timeout=30)["value"])
        self.assertLess(time.monotonic() - started, 15)
        self.copy("after the hang")
        changes = self.probe.wait_for_changes(1, timeout=20)
        self.assertEqual(changes[0]["content"], "after the hang")
        self.processes.stop(hung)


class ReadsThroughOneHandle(DesktopTestCase):
    """Reads through one handle kept across owners, as the watcher's: the type
    list read for one owner and the hidden window of the last read serve the
    next read only where they still hold."""

    def setUp(self):
        super().setUp()
        self.x = XServer(self.processes)
        self.probe = CaptureProbe(self.processes, self.x.env)

    def read(self, timeout=20):
        result = self.probe.call("read_text", timeout=timeout)
        self.assertTrue(result["ok"], result)
        return result["value"]["outcome"], result["value"]["text"]

    def xclip_copy(self, text):
        proc = self.x.copy_text(text, self.processes)
        wait_until(lambda: self.x.clipboard_text() == text, message=f"xclip serves {text!r}")
        return proc

    def test_each_read_gets_what_the_owner_of_the_moment_offers(self):
        picture = os.path.join(self.tmp, "picture.png")
        with open(picture, "wb") as f:
            f.write(png_bytes(8, 8, 5))
        # Each owner offers what the one before did not: an answer from the
        # earlier owner's type list asks for a type the new owner refuses.
        owners = [
            ([("STRING", os.fsdecode("caf\xe9 au lait".encode("latin-1")))], ("ok", "caf\u00e9 au lait")),
            ([("UTF8_STRING", "na\u00efve \u2615")], ("ok", "na\u00efve \u2615")),
            ([("image/png", "@" + picture)], ("absent", "")),
            ("xclip", ("ok", "plain after a picture")),
            ([("UTF8_STRING", "caption"), ("image/png", "@" + picture)], ("ok", "caption")),
            ([("STRING", os.fsdecode("\xbfotra vez?".encode("latin-1")))], ("ok", "\u00bfotra vez?")),
            ([("text/plain", "only text/plain")], ("ok", "only text/plain")),
        ]
        previous = None
        for offers, expected in owners:
            if offers == "xclip":
                owner = self.xclip_copy(expected[1])
            else:
                owner = start_owner(self.processes, self.x.env, offers)
            if previous is not None:
                self.processes.stop(previous)
            # Twice: the second read is answered from what the first learnt.
            self.assertEqual(self.read(), expected, offers)
            self.assertEqual(self.read(), expected, offers)
            previous = owner

    def test_an_owner_killed_during_a_read_does_not_hold_up_later_reads(self):
        holder = self.xclip_copy("before")
        self.assertEqual(self.read(), ("ok", "before"))
        random.seed(17)
        # A text large enough to come in parts (INCR), so the kill lands
        # before, during or after the transfer.
        large = "".join(random.choices(string.ascii_letters, k=3 * 1024 * 1024))
        for round_number in range(6):
            self.processes.stop(holder)  # no owner until the next one holds it
            owner = self.x.copy_text(large, self.processes)
            wait_until(lambda: self.x.clipboard_targets(), message="xclip holds the large text")
            if round_number % 2:
                os.kill(owner.pid, signal.SIGSTOP)  # it stops answering before the read asks
            pending = self.probe.send("read_text")
            time.sleep(random.uniform(0, 0.05))  # where the kill lands in the read
            os.kill(owner.pid, signal.SIGKILL)
            owner.wait(10)
            killed = pending(20)
            self.assertTrue(killed["ok"], killed)
            if killed["value"]["outcome"] == "ok":
                self.assertEqual(killed["value"]["text"], large)
            else:
                self.assertIn(killed["value"]["outcome"], ("failed", "absent"))
            # The next owner's text, at once: no window or type list of the
            # dead owner is in the way.
            after = f"after the kill {round_number}"
            holder = self.xclip_copy(after)
            self.assertEqual(self.read(), ("ok", after), f"round {round_number}")

if __name__ == "__main__":
    main()
