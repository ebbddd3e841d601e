"""The history as the webview's local storage keeps it, one record per clip,
on the real program: a whole-list history an older version left is moved to
the records whole, even with every process of the program killed while it
moves; and a history of 250 clips keeps its captures, pins, deletions and cap
across a restart, written record by record."""

import json
import os
import shutil
import signal
import time

import desktop
from test_picker import (APP_ID, CLIP_KEY_PREFIX, CLIPS_KEY, CONFIG_KEY, activate, colour_count, history_values,
                         read_storage, seed_storage, start_program, start_source_window, stored_clips, text_records)


def text_clips(count, pinned=()):
    """`count` text clips, newest first, each with a word of its own."""
    return text_records([f"stored clip {i} word{i:03d}x" for i in range(count)], "hist{i:03d}", int(time.time() * 1000),
                        first_hash=1, pinned=pinned)


def record_keys(values):
    return [key for key in values if key.startswith(CLIP_KEY_PREFIX)]


def history_in(values):
    """The contents of the history a start would read from `values`: the old
    whole-list value while it is there, else the records by rank."""
    if CLIPS_KEY in values:
        return [clip["content"] for clip in json.loads(values[CLIPS_KEY])]
    records = sorted((json.loads(values[key]) for key in record_keys(values)), key=lambda record: -record["rank"])
    return [record["clip"]["content"] for record in records]


class StoredHistory(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)
        # Each test starts from a storage of its own making.
        shutil.rmtree(os.path.join(desktop.data_home(self.x.env), APP_ID), ignore_errors=True)

    def kill(self, program):
        """Every process of the program at once, as a power cut would."""
        os.killpg(program.proc.pid, signal.SIGKILL)
        program.proc.wait(10)

    def copy_back(self, picker, word, expected):
        """A search for `word` in the picker and Enter put `expected` on the clipboard."""
        desktop.wait_until(lambda: self.x.active_window() == picker, timeout=10, message="the picker focused")
        self.x.run(["xdotool", "type", "--delay", "20", word], check=True)
        self.x.key("Return")
        desktop.wait_until(lambda: self.x.clipboard_text() == expected, timeout=10,
                           message=f"{expected!r} on the clipboard")
        desktop.wait_until(lambda: not self.x.is_viewable(picker), message="hidden after the copy")

    def test_an_old_whole_list_history_moves_whole_even_when_killed_midway(self):
        x = self.x
        clips = text_clips(250, pinned={249})
        contents = [clip["content"] for clip in clips]
        seed_storage(x.env, {CLIPS_KEY: clips, CONFIG_KEY: {"hideOnCopy": True}})

        # Killed as the window maps, as the page has read its history (it
        # moves the history before its first paint; the webview writes it to
        # disk a while later), and once the records are on disk.
        def mapped():
            return x.find_windows(class_name="quillane-desktop", only_visible=True)

        def painted():
            return (windows := mapped()) and colour_count(x, windows[0]) > 8

        def records_on_disk():
            return record_keys(read_storage(x.env))

        for moment in (mapped, painted, records_on_disk):
            program = desktop.Program(self.processes, x.env)
            desktop.wait_until(moment, timeout=30, interval=0.01, message=moment.__name__)
            self.kill(program)
            values = read_storage(x.env)
            self.assertEqual(history_in(values), contents, f"the history killed at {moment.__name__}")

        # A start that runs on: every state the disk passes through reads as
        # the whole history, and the old value goes once the records stand.
        seed_storage(x.env, {CLIPS_KEY: clips})
        program, picker = start_program(self, x)

        seen = []

        def moved():
            values = read_storage(x.env)
            if not values:  # the file busy at this moment
                return None
            seen.append(history_in(values) == contents)
            return CLIPS_KEY not in values and values

        values = desktop.wait_until(moved, timeout=20, interval=0.01, message="the history moved to records")
        self.assertTrue(all(seen), f"{seen.count(False)} of {len(seen)} states on disk read as another history")
        self.assertEqual(len(record_keys(values)), 250)
        self.assertEqual(stored_clips(x.env), clips)

        # The page holds all of it: the oldest clip is found and copied back.
        self.copy_back(picker, "word249x", contents[249])
        self.assertIsNone(program.proc.poll())

    def test_captures_pins_deletions_and_the_cap_hold_across_a_restart(self):
        x = self.x
        # A full history whose oldest clip is pinned.
        clips = text_clips(250, pinned={249})
        seed_storage(x.env, {**history_values(clips), CONFIG_KEY: {"hideOnCopy": True}})
        program, picker = start_program(self, x)
        desktop.wait_until(lambda: x.active_window() == picker, timeout=10, message="the picker focused at start")

        # The second card pinned, the third deleted, from the keyboard.
        x.key("Down")
        x.key("ctrl+p")
        x.key("Down")
        x.key("Delete")
        desktop.wait_until(lambda: (stored := stored_clips(x.env)) and len(stored) == 249
                           and [c for c in stored if c["content"] == clips[1]["content"] and c["is_pinned"]],
                           timeout=10, message="the pin and the deletion stored")
        print([ (c["content"], c["is_pinned"]) for c in stored_clips(x.env)[:4]], len(stored_clips(x.env)))
        x.key("Escape")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden by Escape")

        # Two copies in a terminal: the history is full again and cut at 250,
        # the oldest unpinned clip going and the pinned one staying.
        source = start_source_window(self, x)
        activate(x, source)
        for text in ("first new copy", "second new copy"):
            x.copy_text(text, self.processes)
            desktop.wait_until(lambda: stored_clips(x.env)[0]["content"] == text, timeout=15,
                               message=f"{text!r} stored")
        expected = (["second new copy", "first new copy", clips[0]["content"], clips[1]["content"]]
                    + [clip["content"] for clip in clips[3:248]] + [clips[249]["content"]])
        desktop.wait_until(lambda: [c["content"] for c in stored_clips(x.env)] == expected, timeout=10,
                           message="the history cut to 250")
        values = read_storage(x.env)
        self.assertEqual(len(record_keys(values)), 250)
        self.assertNotIn(CLIPS_KEY, values)
        self.assertEqual([c["content"] for c in stored_clips(x.env) if c["is_pinned"]],
                         [clips[1]["content"], clips[249]["content"]])

        # After a restart the page reads the same list: the newest copy is
        # first and the pinned oldest clip is still there.
        self.processes.stop(program.proc)
        program, picker = start_program(self, x)
        self.assertEqual([c["content"] for c in stored_clips(x.env)], expected)
        desktop.wait_until(lambda: x.active_window() == picker, timeout=10, message="the picker focused at start")
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == "second new copy", timeout=10,
                           message="the newest copy first after the restart")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")
        x.key("ctrl+shift+v")
        self.copy_back(picker, "word249x", clips[249]["content"])

if __name__ == "__main__":
    desktop.main()
