"""Nothing the user copies is lost, on the real program under Xvfb: a copy
followed at once by Ctrl+Shift+V, the selection under a capture that
arrives while the picker is open, text copied inside the program's own page,
a deleted clip copied in again, the program killed right after a copy, and
the page's process killed while a copy is on its way to it."""

import os
import signal
import subprocess
import time

import desktop
from test_picker import APP_ID, activate, start_program, start_source_window, stored_clips
from test_shell_window import children, cmdline


class NothingLost(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)
        self.program, self.picker = start_program(self, self.x)
        self.source = start_source_window(self, self.x)
        activate(self.x, self.source)
        # The user has been working in the terminal: the watcher has seen it.
        self.copy("working in the terminal")
        self.assertEqual(self.wait_stored("working in the terminal")["source_domain"], "app:Terminal")

    def contents(self):
        return [clip["content"] for clip in stored_clips(self.x.env)]

    def copy(self, text):
        """Copies in the terminal; returns once xclip serves the text."""
        self.x.copy_text(text, self.processes)
        desktop.wait_until(lambda: self.x.clipboard_text() == text, timeout=10, message=f"xclip serving {text!r}")

    def wait_stored(self, text, timeout=15):
        return desktop.wait_until(lambda: next((c for c in stored_clips(self.x.env) if c["content"] == text), None),
                                  timeout=timeout, message=f"{text!r} in the history")

    def show_picker(self):
        self.x.key("ctrl+shift+v")
        desktop.wait_until(lambda: self.x.is_viewable(self.picker) and self.x.active_window() == self.picker,
                           timeout=10, message="the picker shown")

    def hide_picker(self):
        # The first Escape clears a search, the next one hides.
        def hidden():
            self.x.key("Escape")
            return desktop.wait_until(lambda: not self.x.is_viewable(self.picker), timeout=1, message="hidden")
        desktop.wait_until(lambda: self._try(hidden), timeout=10, message="the picker hidden")
        activate(self.x, self.source)

    @staticmethod
    def _kill_if_running(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    @staticmethod
    def _try(step):
        try:
            return step()
        except AssertionError:
            return False

    def test_copy_then_shortcut_keeps_every_copy_and_the_selection_stays_on_its_clip(self):
        # The copy is first seen while the picker is already the active window.
        for delay in (0.1, 0.2, 0.4):
            text = f"copied {delay} s before the shortcut"
            self.copy(text)
            time.sleep(delay)
            self.show_picker()
            clip = self.wait_stored(text)
            self.assertEqual(clip["source_domain"], "app:Terminal", text)
            self.hide_picker()

        # With the picker open, the third card is chosen; a capture arrives on
        # top; Enter copies the card that was chosen.
        for text in ("delay test 0.4", "delay test 0.5", "delay test 0.6"):
            self.copy(text)
            self.wait_stored(text)
        # A keyboard user: the pointer rests outside the window.
        self.x.run(["xdotool", "mousemove", "0", "0"], check=True)
        self.show_picker()
        time.sleep(0.3)
        self.x.key("Down")
        time.sleep(0.2)
        self.copy("arrives while the picker is open")
        self.wait_stored("arrives while the picker is open")
        time.sleep(0.3)  # the page renders the new card
        self.x.key("Return")
        desktop.wait_until(lambda: not self.x.is_viewable(self.picker), message="hidden after the copy")
        self.assertEqual(desktop.wait_until(lambda: self.x.clipboard_text() != "arrives while the picker is open"
                                            and self.x.clipboard_text(), timeout=10,
                                            message="the chosen clip on the clipboard"), "delay test 0.5")

    def test_text_copied_inside_the_page_is_not_captured(self):
        self.show_picker()
        time.sleep(0.3)
        self.x.run(["xdotool", "type", "--delay", "20", "typed in the search field"], check=True)
        self.x.key("ctrl+a")
        self.x.key("ctrl+c")
        desktop.wait_until(lambda: self.x.clipboard_text() == "typed in the search field", timeout=10,
                           message="the page's copy on the clipboard")
        time.sleep(1.5)  # several watcher cycles with the page's copy on the clipboard
        self.hide_picker()
        self.copy("copied in the terminal afterwards")
        self.wait_stored("copied in the terminal afterwards")
        self.assertNotIn("typed in the search field", self.contents())

    def test_a_deleted_clip_comes_back_with_a_new_copy_and_not_by_itself(self):
        self.copy("deleted and copied again")
        self.wait_stored("deleted and copied again")
        self.x.run(["xdotool", "mousemove", "0", "0"], check=True)
        self.show_picker()
        time.sleep(0.3)
        # The first card's "Move to Trash" button, at the card's right end.
        self.x.run(["xdotool", "mousemove", "--window", str(self.picker), "541", "214", "click", "1"], check=True)
        desktop.wait_until(lambda: "deleted and copied again" not in self.contents(), timeout=10,
                           message="the clip deleted")
        self.hide_picker()
        time.sleep(1.5)  # several watcher cycles with the content still on the clipboard
        self.assertNotIn("deleted and copied again", self.contents())
        self.copy("deleted and copied again")
        clip = self.wait_stored("deleted and copied again")
        self.assertEqual(clip["source_domain"], "app:Terminal")

    def test_a_clip_survives_the_program_killed_right_after_its_copy(self):
        # The moment the clip is on disk (in the capture journal) every
        # process of the program is killed at once: the webview's own storage
        # commits its writes only a while later, so it has no chance to.
        journal = os.path.join(desktop.data_home(self.x.env), APP_ID, "captures.journal")

        def in_journal(text):
            try:
                with open(journal, encoding="utf-8") as f:
                    return text in f.read()
            except FileNotFoundError:
                return False

        # Several captures in a row, each appended to the journal's open file;
        # the kill comes the moment the last one is on disk.
        copied = ["copied second to last", "copied just before the crash"]
        for text in copied:
            self.copy(text)
            desktop.wait_until(lambda: in_journal(text), timeout=15, interval=0.005, message=f"{text!r} kept on disk")
        os.killpg(self.program.proc.pid, signal.SIGKILL)
        self.program.proc.wait(10)

        self.program, self.picker = start_program(self, self.x)
        desktop.wait_until(lambda: self.contents()[:3] == [*reversed(copied), "working in the terminal"],
                           timeout=20, message="the clips back in the history after the restart")
        # What the history holds leaves the journal; a later copy joins as usual.
        activate(self.x, self.source)
        self.copy("copied after the restart")
        self.wait_stored("copied after the restart")
        self.assertEqual(self.contents(), ["copied after the restart", *reversed(copied), "working in the terminal"])

    def test_a_copy_on_its_way_to_the_page_survives_its_process_killed(self):
        web = [pid for pid in children(self.program.pid) if "WebKitWebProcess" in cmdline(pid)]
        self.assertEqual(len(web), 1)
        # The page's process stops taking anything: the copy's delivery goes
        # out and waits there, unanswered.
        os.kill(web[0], signal.SIGSTOP)
        self.addCleanup(self._kill_if_running, web[0])
        text = "copied while the page was stuck"
        served = os.path.join(self.tmp, "xclip.log")
        with open(served, "wb") as log:
            owner = self.processes.start(["xclip", "-selection", "clipboard", "-verbose"], env=self.x.env,
                                         stdin=subprocess.PIPE, stderr=log)
        owner.stdin.write(text.encode())
        owner.stdin.close()

        def requests_served():
            with open(served, encoding="utf-8", errors="replace") as f:
                return f.read().count("Waiting for selection request number") - 1

        # xclip counts the content requests it answered (not the targets): the
        # first is the program reading the copy.
        desktop.wait_until(lambda: requests_served() >= 1, timeout=15, interval=0.005, message="the copy read")
        os.kill(web[0], signal.SIGKILL)

        desktop.wait_until(lambda: text in self.contents(), timeout=30, message="the copy in the history after the reload")
        # Earlier tests' clips may follow (the history is the session's).
        expected = [text, "working in the terminal"]
        self._try(lambda: desktop.wait_until(lambda: self.contents()[:2] == expected, timeout=10, message="both"))
        self.assertEqual(self.contents()[:2], expected)
        self.assertEqual(self.contents().count(text), 1)
        # The reloaded page takes later copies as usual.
        self.copy("copied after the reload")
        self.wait_stored("copied after the reload")
        self.assertEqual(self.contents()[:3], ["copied after the reload", *expected])
        self.assertEqual(self.contents().count(text), 1)


if __name__ == "__main__":
    desktop.main()
