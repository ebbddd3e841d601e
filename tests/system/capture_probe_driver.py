"""Drives the capture-probe test program: the real watcher, readers and
writers over the desktop's clipboard, with every emitted event printed as a
JSON line (exactly what would reach the page)."""

import json
import os
import queue
import struct
import subprocess
import threading
import time
import warnings
import zlib

from desktop import BUILD_DIR, wait_until

# The pipes of stopped probes and owners are closed with their processes.
warnings.simplefilter("ignore", ResourceWarning)

PROBE = os.path.join(BUILD_DIR, "capture", "capture-probe")
OWNER = os.path.join(BUILD_DIR, "platform", "clipboard", "clipboard-owner")


class CaptureProbe:
    def __init__(self, processes, env):
        self.proc = processes.start([PROBE], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._lines = queue.Queue()
        self._results = {}
        self.events = []
        self._lock = threading.Lock()
        self._next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        self._wait_ready()

    def _read(self):
        for raw in self.proc.stdout:
            line = json.loads(raw)
            with self._lock:
                if line["type"] == "event":
                    # The probe's own clock (monotonic, as ours) says when it
                    # emitted; reading the line may come later.
                    self.events.append((line.get("at", time.monotonic()), line["name"], line["payload"]))
                elif line["type"] == "result":
                    self._results[line["id"]] = line
                elif line["type"] == "ready":
                    self._lines.put("ready")

    def _wait_ready(self):
        self._lines.get(timeout=15)

    def call(self, name, arg=None, timeout=20):
        return self.send(name, arg)(timeout)

    def send(self, name, arg=None):
        """Sends a command without waiting; gives a function that waits for
        its result (with a time limit in seconds)."""
        with self._lock:
            self._next_id += 1
            ident = str(self._next_id)
        self.proc.stdin.write(f"{ident} {name} {json.dumps(arg)}\n".encode())
        self.proc.stdin.flush()
        return lambda timeout=20: wait_until(lambda: self._results.get(ident), timeout=timeout,
                                             message=f"result of {name}")

    def changes(self):
        with self._lock:
            return [payload for (_, name, payload) in self.events if name == "clipboard-changed"]

    def timed_changes(self):
        with self._lock:
            return [(t, payload) for (t, name, payload) in self.events if name == "clipboard-changed"]

    def wait_for_changes(self, count, timeout=10):
        return wait_until(lambda: len(self.changes()) >= count and self.changes(), timeout=timeout,
                          message=f"{count} clipboard-changed events (have {len(self.changes())})")


def start_owner(processes, env, offers, hang=False, window_class=None):
    """Starts clipboard-owner; waits until it holds the clipboard (when it
    offers something)."""
    argv = [OWNER]
    if hang:
        argv.append("--hang")
    if window_class:
        argv += ["--window-class", window_class]
    for type_name, value in offers:
        argv += ["--offer", type_name, value]
    proc = processes.start(argv, env=env, stdout=subprocess.PIPE)
    if offers:
        line = proc.stdout.readline().decode().strip()
        if line != "owned":
            raise AssertionError("clipboard-owner did not take the clipboard")
    return proc


def png_bytes(width, height, seed):
    """An RGBA PNG with a pattern that depends on `seed`."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(((x * 7 + seed) & 255, (y * 5 + seed) & 255, (seed * 3) & 255, 255))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")
