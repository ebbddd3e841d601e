"""Clipboard capture on Wayland: the wl-paste reader, the on-demand capture
and the wl-copy writers against weston nested in Xvfb, with wl-clipboard and
a multi-type owner as the other programs."""

import base64
import hashlib
import os
import subprocess
import time

from desktop import DesktopTestCase, NestedWayland, XServer, main, wait_until
from capture_probe_driver import CaptureProbe, png_bytes, start_owner


class CaptureOnWayland(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = XServer(self.processes, window_manager=False)
        self.wayland = NestedWayland(self.processes, self.x)
        # No X display for the probe: on plain Wayland no active window is
        # known, so every tag is the desktop's.
        self.env = dict(self.wayland.env)
        self.env.pop("DISPLAY", None)
        self.probe = CaptureProbe(self.processes, self.env)

    def wl_copy(self, data, type_name=None):
        """Another program copies: wl-copy in the foreground, tracked by PID,
        serving until the next copy."""
        argv = ["wl-copy", "--foreground"] + (["--type", type_name] if type_name else [])
        proc = self.processes.start(argv, env=self.env, stdin=subprocess.PIPE)
        proc.stdin.write(data.encode() if isinstance(data, str) else data)
        proc.stdin.close()
        wanted = (type_name or "text/plain").encode()
        wait_until(lambda: wanted in self.wl_paste("--list-types").stdout, message="wl-copy serving")
        return proc

    def wl_paste(self, *args):
        return subprocess.run(["wl-paste", *args], env=self.env, capture_output=True, timeout=10)

    def read(self):
        return self.probe.call("wl_paste")["value"]

    def test_the_reader_emits_new_text_once(self):
        self.wl_copy("wayland words")
        self.assertTrue(self.read())
        self.assertFalse(self.read())
        changes = self.probe.changes()
        self.assertEqual(len(changes), 1)
        self.assertEqual(changes[0]["content"], "wayland words")
        self.assertEqual(changes[0]["sourceDomain"], "desktop:linux")

    def test_text_wins_over_an_image_even_when_known(self):
        path = os.path.join(self.tmp, "picture.png")
        with open(path, "wb") as f:
            f.write(png_bytes(12, 6, 4))
        start_owner(self.processes, self.env, [("text/plain;charset=utf-8", "both offered"), ("image/png", "@" + path)])
        wait_until(lambda: b"image/png" in self.wl_paste("--list-types").stdout, message="owner offers both")
        self.assertTrue(self.read())
        self.assertFalse(self.read())
        self.assertEqual([c["kind"] for c in self.probe.changes()], ["text"])

    def test_an_image_alone_is_read_as_png_bytes(self):
        image = png_bytes(30, 20, 5)
        self.wl_copy(image, "image/png")
        self.assertTrue(self.read())
        change = self.probe.changes()[0]
        self.assertEqual(change["kind"], "image")
        self.assertEqual((change["width"], change["height"]), (30, 20))
        self.assertEqual(change["contentHash"], hashlib.sha256(image).hexdigest())

    def test_type_lines_with_a_leading_space(self):
        # " text/plain" is not a text type.
        self.wl_copy("spaced type", " text/plain")
        self.assertIn(b" text/plain", self.wl_paste("--list-types").stdout)
        self.assertFalse(self.read())
        self.assertEqual(self.probe.changes(), [])

    def test_writers_use_wl_copy_and_their_writes_are_not_captured(self):
        result = self.probe.call("write_text", "put back by us")
        self.assertTrue(result["ok"], result)
        self.assertEqual(self.wl_paste("--no-newline").stdout, b"put back by us")
        self.assertFalse(self.read())

        image = png_bytes(10, 10, 6)
        result = self.probe.call("write_image", "data:image/png;base64," + base64.b64encode(image).decode())
        self.assertTrue(result["ok"], result)
        self.assertEqual(self.wl_paste("--type", "image/png").stdout, image)
        self.assertFalse(self.read())

        # On this path the bytes are handed over as they are.
        result = self.probe.call("write_image", "data:image/png;base64," + base64.b64encode(b"not pixels").decode())
        self.assertTrue(result["ok"], result)
        self.assertEqual(self.probe.changes(), [])

    def test_capture_now_reads_through_wl_paste(self):
        self.wl_copy("on demand")
        self.assertTrue(self.probe.call("capture_now")["value"])
        self.assertFalse(self.probe.call("capture_now")["value"])
        self.assertEqual([c["content"] for c in self.probe.changes()], ["on demand"])

    def test_a_password_managers_copy_is_held_back(self):
        start_owner(self.processes, self.env,
                    [("text/plain;charset=utf-8", "vault password"), ("x-kde-passwordManagerHint", "secret")])
        wait_until(lambda: b"x-kde-passwordManagerHint" in self.wl_paste("--list-types").stdout,
                   message="owner offers the hint")
        self.assertFalse(self.read())
        self.assertFalse(self.probe.call("capture_now")["value"])
        self.assertEqual(self.probe.changes(), [])


if __name__ == "__main__":
    main()
