"""Pictures survive, on the real program under Xvfb: a history of 250
1600 x 1200 screenshots copied with xclip, restarted, every picture listed
with its thumbnail and copyable back as the same PNG image; and a pinned
clip that stays through the history's cut."""

import os
import random
import shutil
import struct
import subprocess
import time
import zlib

import desktop
from test_picker import (CLIPS_KEY, CONFIG_KEY, activate, seed_storage, start_program, start_source_window,
                         stored_clips)

WIDTH, HEIGHT = 1600, 1200
SCREENSHOTS = int(os.environ.get("QUILLANE_SCREENSHOTS", "250"))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def screenshot(n, photo_width=200):
    """A screenshot-like RGB PNG, different for every `n`: a title bar, lines
    of 'text' and a photo-like block of noise, 150 rows of `photo_width`
    pixels (about 100 KB in all at the default width)."""
    rng = random.Random(n)
    white = b"\xff\xff\xff" * WIDTH
    bar = bytes([(n * 37) % 256, (n * 91) % 256, 200]) * WIDTH
    rows = []
    for y in range(HEIGHT):
        if y < 60:
            row = bar
        elif 400 <= y < 550:
            row = white[:600 * 3] + rng.randbytes(photo_width * 3) + white[(600 + photo_width) * 3:]
        elif y % 24 < 10:
            length = 200 + (n * 13 + y * 7) % 1200
            row = b"\x20\x20\x20" * length + white[length * 3:]
        else:
            row = white
        rows.append(b"\x00" + row)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def pixels(png, env):
    """The RGB pixels of a PNG, decoded by ImageMagick."""
    convert = shutil.which("convert-im6.q16") or "/usr/bin/convert"
    result = subprocess.run([convert, "png:-", "-alpha", "off", "-depth", "8", "rgb:-"], input=png, env=env,
                            capture_output=True, timeout=60)
    assert result.returncode == 0, result.stderr[-500:]
    return result.stdout


class PicturesKept(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)

    def show_picker(self, picker):
        self.x.key("ctrl+shift+v")
        desktop.wait_until(lambda: self.x.is_viewable(picker) and self.x.active_window() == picker, timeout=10,
                           message="the picker shown")

    def test_a_history_of_screenshots_survives_a_restart_with_every_picture(self):
        x = self.x
        program, picker = start_program(self, x)
        source = start_source_window(self, x)
        activate(x, source)
        started = time.monotonic()
        for n in range(SCREENSHOTS):
            x.copy_text(screenshot(n), self.processes, target="image/png")
            desktop.wait_until(lambda: len(stored_clips(x.env)) > n, timeout=30, message=f"screenshot {n} stored")
        print(f"{SCREENSHOTS} screenshots captured in {time.monotonic() - started:.1f} s", flush=True)

        self.processes.stop(program.proc)
        program, picker = start_program(self, x)
        clips = stored_clips(x.env)
        self.assertEqual(len(clips), SCREENSHOTS)
        for clip in clips:
            self.assertEqual(clip["clip_type"], "image")
            self.assertEqual(clip["content"], f"Clipboard Image ({WIDTH}x{HEIGHT})")
            self.assertEqual((clip["metadata"]["width"], clip["metadata"]["height"]), (WIDTH, HEIGHT))
            self.assertNotIn("imageBase64", clip["metadata"])
            thumbnail = clip["metadata"].get("thumbnailBase64", "")
            self.assertTrue(thumbnail.startswith("data:image/"), clip["id"])
            self.assertLess(len(thumbnail), 24_000)

        # Copied back as the same picture, newest, oldest and between.
        for position in sorted({0, 1, SCREENSHOTS // 2, SCREENSHOTS - 1}):
            activate(x, source)
            self.show_picker(picker)
            time.sleep(0.3)
            if position:
                x.run(["xdotool", "key", "--clearmodifiers", "--delay", "15", "--repeat", str(position), "Down"],
                      check=True, timeout=60)
                time.sleep(0.3)
            x.key("Return")
            desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")
            desktop.wait_until(lambda: "image/png" in x.clipboard_targets(), timeout=10, message="an image copied")
            png = x.run(["xclip", "-selection", "clipboard", "-o", "-t", "image/png"], text=False, timeout=20).stdout
            expected = SCREENSHOTS - 1 - position
            self.assertEqual(pixels(png, x.env), pixels(screenshot(expected), x.env), f"picture {expected}")
        self.assertIsNone(program.proc.poll())

    def test_a_pinned_clip_stays_through_the_cut_and_a_restart(self):
        now = int(time.time() * 1000)
        clips = [
            {"id": f"local_{now - i}_abcde", "user_id": "local", "content": f"stored clip {i}",
             "content_hash": f"{i:064x}", "source_domain": "app:Terminal", "is_pinned": i == 249,
             "is_secret": False, "use_count": 1, "clip_type": "text", "collection_id": None, "tags": ["desktop"],
             "metadata": None, "created_at": str(now - i * 60000), "last_copied_at": str(now - i * 60000)}
            for i in range(250)
        ]
        seed_storage(self.x.env, {CLIPS_KEY: clips, CONFIG_KEY: {"hideOnCopy": True}})
        program, picker = start_program(self, self.x)
        source = start_source_window(self, self.x)
        activate(self.x, source)
        for n in range(5):
            text = f"further copy {n}"
            self.x.copy_text(text, self.processes)
            desktop.wait_until(lambda: stored_clips(self.x.env)[0]["content"] == text, timeout=15,
                               message=f"{text!r} stored")
        self.processes.stop(program.proc)
        program, picker = start_program(self, self.x)
        contents = [clip["content"] for clip in stored_clips(self.x.env)]
        self.assertEqual(len(contents), 250)
        self.assertIn("stored clip 249", contents, "the pinned clip was cut")
        self.assertEqual(contents[:5], [f"further copy {n}" for n in range(4, -1, -1)])
        self.assertNotIn("stored clip 248", contents)
        self.assertEqual(contents[-2:], ["stored clip 243", "stored clip 249"])


if __name__ == "__main__":
    desktop.main()
