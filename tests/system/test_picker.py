"""The picker on the real program, driven as a user would: copies made with
xclip in a terminal-like window, Ctrl+Shift+V, a search, Enter, and the
clipboard read back; the history kept in the webview's storage across a
restart. The helpers below are also used by bench/picker."""

import base64
import glob
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import time
import zlib

import desktop

APP_ID = "app.quillane.desktop"
# The whole-list history older versions kept; the program moves it to one
# record per clip on start, so a test can seed a history with it.
CLIPS_KEY = "quillane_desktop_local_clips_v1"
CLIP_KEY_PREFIX = "quillane_desktop_clip_v2:"
CONFIG_KEY = "quillane_desktop_config_v1"

# A window whose class the program names "Terminal".
SOURCE_WINDOW = r"""
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title=sys.argv[1])
w.set_wmclass("gnome-terminal-server", "Gnome-terminal")
w.set_default_size(300, 200)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


# --- the webview's local storage ------------------------------------------
def storage_path(env):
    return os.path.join(desktop.data_home(env), APP_ID, "localstorage", "quillane_localhost_0.localstorage")


def read_storage(env):
    """The page's stored keys and values; empty when nothing was written yet."""
    path = storage_path(env)
    if not os.path.exists(path):
        return {}
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2)
    try:
        rows = connection.execute("SELECT key, value FROM ItemTable").fetchall()
    except sqlite3.Error:
        return {}
    finally:
        connection.close()
    return {key: bytes(value).decode("utf-16-le") for key, value in rows}


def text_records(texts, id_tag, now, first_hash=0, pinned=()):
    """Stored text clips, newest first, one a minute back from `now` (ms):
    `id_tag` ends each id (formatted with the clip's index `i`), and the
    hashes count up from `first_hash`."""
    return [{"id": f"local_{now - i}_{id_tag.format(i=i)}", "user_id": "local", "content": text,
             "content_hash": f"{first_hash + i:064x}", "source_domain": "app:Terminal", "is_pinned": i in pinned,
             "is_secret": False, "use_count": 1, "clip_type": "text", "collection_id": None, "tags": ["desktop"],
             "metadata": None, "created_at": str(now - i * 60000), "last_copied_at": str(now - i * 60000)}
            for i, text in enumerate(texts)]


def stored_clips(env):
    """The stored history in its order: the clip records by rank, highest
    first (or the whole-list value while it has not been moved yet)."""
    values = read_storage(env)
    records = []
    for key, raw in values.items():
        if key.startswith(CLIP_KEY_PREFIX):
            try:
                record = json.loads(raw)
                records.append((float(record["rank"]), record["clip"]))
            except (ValueError, KeyError, TypeError):
                continue
    if records or CLIPS_KEY not in values:
        return [clip for _, clip in sorted(records, key=lambda item: -item[0])]
    return json.loads(values[CLIPS_KEY])


def keeps_records(build):
    """Whether the page built in `build` keeps the history one record per
    clip; older builds keep it as one whole-list value."""
    for path in glob.glob(os.path.join(build, "web-dist", "assets", "*.js")):
        with open(path, "rb") as f:
            if CLIP_KEY_PREFIX.encode() in f.read():
                return True
    return False


def history_values(clips, build=None):
    """Storage values holding `clips` as the history, in the layout the
    program of `build` reads without moving anything (the current layout
    when no build is named)."""
    if build is not None and not keeps_records(build):
        return {CLIPS_KEY: clips}
    return {f"{CLIP_KEY_PREFIX}{clip['id']}": json.dumps({"rank": len(clips) - i, "clip": clip}, separators=(",", ":"),
                                                         ensure_ascii=False)
            for i, clip in enumerate(clips)}


def seed_storage(env, values):
    """Writes keys the way the webview stores them, before the program starts.
    The history written stands as the whole of it: the capture journal of an
    earlier program in the same session goes."""
    path = storage_path(env)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        os.unlink(os.path.join(desktop.data_home(env), APP_ID, "captures.journal"))
    except FileNotFoundError:
        pass
    connection = sqlite3.connect(path)
    try:
        connection.execute("CREATE TABLE IF NOT EXISTS ItemTable "
                           "(key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)")
        if any(key == CLIPS_KEY or key.startswith(CLIP_KEY_PREFIX) for key in values):
            # A history an earlier test left, in either layout, goes.
            connection.execute("DELETE FROM ItemTable WHERE key = ? OR substr(key, 1, ?) = ?",
                               (CLIPS_KEY, len(CLIP_KEY_PREFIX), CLIP_KEY_PREFIX))
        for key, value in values.items():
            text = value if isinstance(value, str) else json.dumps(value)
            connection.execute("INSERT INTO ItemTable (key, value) VALUES (?, ?)", (key, text.encode("utf-16-le")))
        connection.commit()
    finally:
        connection.close()


# --- pictures --------------------------------------------------------------
def png_bytes(width, height, pixel):
    """An RGB PNG; `pixel(x, y)` gives an (r, g, b) tuple."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def colour_count(x, window):
    """How many distinct colours the window shows, sampled."""
    shot = subprocess.run(["xwd", "-silent", "-id", str(window)], env=x.env, capture_output=True, timeout=10)
    data = shot.stdout
    if shot.returncode != 0 or len(data) < 100:
        return 0
    header_size = struct.unpack(">I", data[0:4])[0]
    ncolors = struct.unpack(">I", data[76:80])[0]
    pixels = data[header_size + ncolors * 12:]
    return len(set(pixels[i:i + 4] for i in range(0, len(pixels), 4 * 31)))


class WindowImage:
    """A window's pixels as xwd reads them from the X server."""

    def __init__(self, data):
        field = lambda offset: struct.unpack(">I", data[offset:offset + 4])[0]
        header, self.width, self.height, order, bits, stride, colours = (field(0), field(16), field(20), field(28),
                                                                         field(44), field(48), field(76))
        if bits != 32:
            raise ValueError(f"{bits} bits a pixel")
        self.stride, self.lsb_first, self.data = stride, order == 0, data[header + colours * 12:]

    def pixel(self, px, py):
        at = py * self.stride + px * 4
        b = self.data[at:at + 4]
        return (b[2], b[1], b[0]) if self.lsb_first else (b[1], b[2], b[3])


def window_image(x, window):
    shot = subprocess.run(["xwd", "-silent", "-id", str(window)], env=x.env, capture_output=True, timeout=10)
    return WindowImage(shot.stdout) if shot.returncode == 0 and len(shot.stdout) > 100 else None


# The light theme's card fills: a card, and the selected card.
CARD_FILL = (255, 255, 255)
SELECTED_FILL = (239, 246, 255)


def painted_cards(image, column=300, top=185, bottom=470):
    """The cards painted down the list, as "selected" or "card": runs of a
    card's fill at least 40 pixels tall in one column of the list (a card is
    about 56 pixels; one cut by the bottom of the list is left out)."""
    if image is None:
        return []
    cards, run, kind = [], 0, None
    for py in range(top, min(bottom, image.height) + 1):
        pixel = image.pixel(column, py) if py < bottom else None
        now = "card" if pixel == CARD_FILL else "selected" if pixel == SELECTED_FILL else None
        if now == kind:
            run += 1
            continue
        if kind and run >= 40:
            cards.append(kind)
        kind, run = now, 1
    return cards


# --- the program -----------------------------------------------------------
def start_program(testcase, x):
    program = desktop.Program(testcase.processes, x.env)
    window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                timeout=20, message="the main window")[0]
    # The page has loaded once it shows more than a blank surface.
    desktop.wait_until(lambda: colour_count(x, window) > 8, timeout=20, message="the page rendered")
    return program, window


def start_source_window(testcase, x, title="notes - Terminal"):
    # Debian's Python carries the GTK bindings (python3-gi).
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    testcase.processes.start([python, "-c", SOURCE_WINDOW, title], env=x.env)
    window = desktop.wait_until(lambda: x.find_windows(name=title, only_visible=True),
                                timeout=15, message="the source window")[0]
    return window


def activate(x, window):
    x.run(["xdotool", "windowactivate", "--sync", str(window)], timeout=10)
    desktop.wait_until(lambda: x.active_window() == window, timeout=10, message="source window focused")


class PickerJourney(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)

    def copy(self, data, target=None):
        self.x.copy_text(data, self.processes, target=target)

    def wait_for_clip(self, count, message):
        return desktop.wait_until(lambda: len(stored_clips(self.x.env)) >= count and stored_clips(self.x.env),
                                  timeout=15, message=message)

    def test_copy_find_copy_back_and_keep_history(self):
        x = self.x
        program, picker = start_program(self, x)
        source = start_source_window(self, x)
        activate(x, source)

        note = "Release notes for the Tuesday meeting"
        link = "https://example.org/docs/getting-started"
        command = "npm install preact-render-to-string"
        self.copy(note)
        self.wait_for_clip(1, "the text clip")
        self.copy(f"  {link}  ")
        self.wait_for_clip(2, "the link clip")
        self.copy(command)
        self.wait_for_clip(3, "the code clip")
        picture = png_bytes(24, 16, lambda px, py: (37, 99, 235) if (px + py) % 2 else (255, 255, 255))
        self.copy(picture, target="image/png")
        clips = desktop.wait_until(
            lambda: [c for c in stored_clips(x.env) if (c.get("metadata") or {}).get("thumbnailBase64")]
            and len(stored_clips(x.env)) >= 4 and stored_clips(x.env), timeout=15, message="the image clip")

        by_type = {clip["clip_type"]: clip for clip in clips}
        self.assertEqual(sorted(by_type), ["code", "image", "link", "text"])
        self.assertEqual(by_type["text"]["content"], note)
        self.assertEqual(by_type["link"]["metadata"]["href"], link)
        self.assertEqual(by_type["code"]["content"], command)
        # The list keeps a thumbnail; the full picture is kept apart.
        self.assertNotIn("imageBase64", by_type["image"]["metadata"])
        self.assertTrue(by_type["image"]["metadata"]["thumbnailBase64"].startswith("data:image/"))
        self.assertEqual((by_type["image"]["metadata"]["width"], by_type["image"]["metadata"]["height"]), (24, 16))
        for clip in clips:
            self.assertEqual(clip["tags"], ["desktop"])
            self.assertEqual(clip["source_domain"], "app:Terminal")
            self.assertTrue(clip["id"].startswith("local_"))
        self.assertEqual(clips[0]["clip_type"], "image", "the newest capture stands first")

        # A copied secret is held back: the picker comes up with the
        # detection bar and the key is stored nowhere.
        secret = "AKIAQWERTYUIOPASDFGH"
        self.copy(secret)
        desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                           message="the picker shown for the detected secret")
        time.sleep(1.5)
        self.assertEqual(len(stored_clips(x.env)), 4)
        self.assertNotIn(secret, json.dumps(read_storage(x.env)))
        x.key("Escape")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden by Escape")

        # Ctrl+Shift+V from the terminal, a search, Enter.
        activate(x, source)
        x.key("ctrl+shift+v")
        desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                           message="the picker shown by the shortcut")
        time.sleep(0.3)
        x.run(["xdotool", "type", "--delay", "20", "preact-render"], check=True)
        time.sleep(0.3)
        x.key("Return")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")
        self.assertEqual(desktop.wait_until(lambda: x.clipboard_text() == command and command, timeout=5,
                                            message="the chosen clip on the clipboard"), command)
        # The program's own write is not captured again.
        time.sleep(1.2)
        self.assertEqual(len(stored_clips(x.env)), 4)

        # A restart keeps the history and shows it.
        self.processes.stop(program.proc)
        program, picker = start_program(self, x)
        self.assertEqual([clip["content"] for clip in stored_clips(x.env)], [clip["content"] for clip in clips])
        path = os.path.join(self.tmp, "after-restart.png")
        x.screenshot(path, picker)
        self.assertGreater(colour_count(x, picker), 40, "cards with badges and a thumbnail")


class PickerWithStoredHistory(desktop.DesktopTestCase):
    """A history written by an earlier run is shown and usable at once."""

    def test_stored_history_copies_back_with_the_keyboard(self):
        x = desktop.XServer(self.processes)
        now = int(time.time() * 1000)
        clips = text_records(["first stored clip", "second stored clip", "third stored clip"], "abcde", now)
        picture = png_bytes(20, 10, lambda px, py: (220, 38, 38) if px < 10 else (37, 99, 235))
        data_url = "data:image/png;base64," + base64.b64encode(picture).decode()
        clips.insert(1, dict(clips[0], id=f"local_{now - 9}_image", content="Clipboard Image (20x10)",
                             content_hash="f" * 64, clip_type="image",
                             metadata={"imageBase64": data_url, "width": 20, "height": 10, "mimeType": "image/png"}))
        seed_storage(x.env, {CLIPS_KEY: clips, CONFIG_KEY: {"hideOnCopy": True}})
        program, picker = start_program(self, x)
        # The whole-list history an older version wrote is moved to one
        # record per clip, in its order, the full picture left out.
        moved = desktop.wait_until(lambda: CLIPS_KEY not in (values := read_storage(x.env)) and values, timeout=10,
                                   message="the history moved to records")
        self.assertEqual([clip["content"] for clip in stored_clips(x.env)], [clip["content"] for clip in clips])
        self.assertEqual(len([key for key in moved if key.startswith(CLIP_KEY_PREFIX)]), len(clips))
        self.assertNotIn("imageBase64", json.dumps(moved))
        desktop.wait_until(lambda: x.active_window() == picker, message="the picker focused at start")
        time.sleep(0.5)
        x.key("Down")
        x.key("Down")
        x.key("Down")
        x.key("Up")
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == "second stored clip", timeout=5,
                           message="the second clip on the clipboard")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")

        # The picker comes back on its first entry, even with the pointer
        # resting over another card, and an image clip goes back to the
        # clipboard as a PNG of its own size.
        x.key("ctrl+shift+v")
        desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                           message="the picker shown again")
        time.sleep(0.3)
        x.key("Down")
        x.key("Return")
        desktop.wait_until(lambda: "image/png" in x.clipboard_targets(), timeout=5, message="an image on the clipboard")
        png = x.run(["xclip", "-selection", "clipboard", "-o", "-t", "image/png"], text=False).stdout
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", png[16:24]), (20, 10))
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the image copy")
        self.assertIsNone(program.proc.poll())


class PickerFromTheKeyboard(desktop.DesktopTestCase):
    """PageDown, Ctrl+End, Delete and the rest of the transforms on the real program."""

    def test_pages_deletion_and_more_transforms(self):
        x = desktop.XServer(self.processes)
        now = int(time.time() * 1000)
        texts = ['{"b": [1, 2],  "a": 1}'] + [f"entry {i}" for i in range(1, 20)]
        clips = [
            {"id": f"local_{now - i}_keys{i:02d}", "user_id": "local", "content": text, "content_hash": f"{i + 1:064x}",
             "source_domain": "app:Terminal", "is_pinned": False, "is_secret": False, "use_count": 1,
             "clip_type": "text", "collection_id": None, "tags": ["desktop"], "metadata": None,
             "created_at": str(now - i * 60000), "last_copied_at": str(now - i * 60000)}
            for i, text in enumerate(texts)
        ]
        seed_storage(x.env, {CLIPS_KEY: clips, CONFIG_KEY: {"hideOnCopy": True}})
        program, picker = start_program(self, x)
        desktop.wait_until(lambda: x.active_window() == picker, message="the picker focused at start")
        time.sleep(0.5)

        def show():
            x.key("ctrl+shift+v")
            desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                               message="the picker shown")
            time.sleep(0.3)

        # PageDown moves by more than one card; Ctrl+End goes to the last.
        x.key("Next")
        x.key("Return")
        paged = desktop.wait_until(lambda: (x.clipboard_text() or "").startswith("entry ") and x.clipboard_text(),
                                   timeout=5, message="a clip a page down on the clipboard")
        self.assertGreater(int(paged.split()[1]), 1)
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")
        show()
        x.key("ctrl+End")
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == "entry 19", timeout=5, message="the last clip on the clipboard")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the second copy")

        # Delete with an empty search removes the selected clip and keeps the picker up.
        show()
        x.key("Down")
        x.key("Delete")
        desktop.wait_until(lambda: "entry 1" not in [c["content"] for c in stored_clips(x.env)], timeout=10,
                           message="the deleted clip gone from the stored history")
        self.assertEqual(len(stored_clips(x.env)), 19)
        self.assertTrue(x.is_viewable(picker))

        # Alt+T opens the rest of the transforms of the JSON clip; the arrows and Enter choose one.
        x.key("ctrl+Home")
        x.key("alt+t")
        time.sleep(0.3)
        for _ in range(2):
            x.key("Right")
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == '{"b":[1,2],"a":1}', timeout=5,
                           message="the minified JSON on the clipboard")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the transform")
        self.assertIsNone(program.proc.poll())
        # The next test of this session starts from an empty history.
        self.processes.stop(program.proc)
        shutil.rmtree(os.path.join(desktop.data_home(x.env), APP_ID), ignore_errors=True)


class PickerAfterCapturesWhileHidden(desktop.DesktopTestCase):
    """Copies made while the picker is hidden in the tray, as almost all of
    them are: the page keeps them without drawing them, and the next
    Ctrl+Shift+V shows every one, the newest selected, and copies it back."""

    def test_captures_while_hidden_are_shown_painted_and_copied_back(self):
        x = desktop.XServer(self.processes)
        now = int(time.time() * 1000)
        clips = text_records(["alpha stored clip", "beta stored clip"], "hide{i}", now, first_hash=7)
        seed_storage(x.env, {**history_values(clips, desktop.BUILD_DIR),
                             CONFIG_KEY: {"theme": "light", "hideOnCopy": True}})
        program, picker = start_program(self, x)
        source = start_source_window(self, x)
        activate(x, picker)
        desktop.wait_until(lambda: painted_cards(window_image(x, picker)) == ["selected", "card"], timeout=10,
                           message="the two stored clips painted, the first selected")
        # The pointer moves onto the second card, selects it and rests there
        # while the window hides and comes back.
        geometry = x.geometry(picker)
        for dy in (280, 286):
            x.run(["xdotool", "mousemove", str(geometry["x"] + 300), str(geometry["y"] + dy)], check=True)
            time.sleep(0.1)
        desktop.wait_until(lambda: painted_cards(window_image(x, picker)) == ["card", "selected"], timeout=10,
                           message="the second card selected by the pointer")
        x.key("Escape")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden by Escape")
        activate(x, source)

        copies = ["first copy while hidden", "second copy while hidden", "third copy while hidden"]
        for text in copies:
            x.copy_text(text, self.processes)
            desktop.wait_until(lambda: [c["content"] for c in stored_clips(x.env)][:1] == [text], timeout=15,
                               message=f"{text!r} stored")
        self.assertFalse(x.is_viewable(picker), "the picker stayed in the tray")
        self.assertEqual([c["content"] for c in stored_clips(x.env)], [*reversed(copies), "alpha stored clip",
                                                                        "beta stored clip"])

        x.key("ctrl+shift+v")
        desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                           message="the picker shown by the shortcut")
        # Four whole cards fill the list's view; the fifth is cut by its edge.
        desktop.wait_until(lambda: painted_cards(window_image(x, picker)) == ["selected", "card", "card", "card"],
                           timeout=10, message="the new clips painted, the first selected")
        x.screenshot(os.path.join(self.tmp, "shown-after-hidden-captures.png"), picker)
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == copies[-1], timeout=5,
                           message="the newest clip on the clipboard")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the copy")

        # The list is in the order of the copies: two down from the newest
        # is the first copy made while hidden.
        x.key("ctrl+shift+v")
        desktop.wait_until(lambda: x.is_viewable(picker) and x.active_window() == picker, timeout=10,
                           message="the picker shown again")
        desktop.wait_until(lambda: painted_cards(window_image(x, picker))[:1] == ["selected"], timeout=10,
                           message="the first card selected again")
        x.key("Down")
        x.key("Down")
        x.key("Return")
        desktop.wait_until(lambda: x.clipboard_text() == copies[0], timeout=5,
                           message="the first copy made while hidden on the clipboard")
        desktop.wait_until(lambda: not x.is_viewable(picker), message="hidden after the second copy")
        # The program's own writes are not captured again.
        time.sleep(1.2)
        self.assertEqual(len(stored_clips(x.env)), 5)
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    desktop.main()
