"""Headless Sway (a wlroots compositor with the data-control protocol) for
system tests. Sway refuses to run as root, so it runs as the unprivileged
user nobody over a directory that user owns; processes of the test (root)
reach it through the absolute paths of its Wayland and IPC sockets.

Start one per suite (setUpClass): it takes a second or two to come up."""

import glob
import json
import os
import pwd
import shutil
import struct
import socket
import subprocess
import tempfile

from desktop import wait_until

SWAY_CONFIG = "output HEADLESS-1 resolution 1280x800\n"


class HeadlessSway:
    def __init__(self, processes):
        self.root = tempfile.mkdtemp(prefix="quillane-sway-", dir="/tmp")
        runtime = os.path.join(self.root, "run")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.root, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        nobody = pwd.getpwnam("nobody")
        for path in (self.root, runtime, config):
            os.chown(path, nobody.pw_uid, nobody.pw_gid)
        self.log = open(os.path.join(self.root, "sway.log"), "wb")
        self.proc = processes.start(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
             "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + self.root, "XDG_RUNTIME_DIR=" + runtime,
             "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
             "sway", "-c", config], stderr=self.log)

        def sockets():
            if self.proc.poll() is not None:
                raise AssertionError("sway ended: " + open(self.log.name, errors="replace").read()[-2000:])
            wayland = [p for p in glob.glob(os.path.join(runtime, "wayland-*")) if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return wayland and ipc and (wayland[0], ipc[0])

        self.wayland_socket, self.ipc_socket = wait_until(sockets, timeout=30, message="sway's sockets")
        wait_until(lambda: self.tree(), timeout=15, message="sway answering on its IPC socket")

    def env(self, base):
        """An environment whose programs run on this Sway, as on a Sway session
        without XWayland."""
        env = dict(base, WAYLAND_DISPLAY=self.wayland_socket, SWAYSOCK=self.ipc_socket,
                   XDG_SESSION_TYPE="wayland", GDK_BACKEND="wayland", XDG_CURRENT_DESKTOP="sway")
        env.pop("DISPLAY", None)
        return env

    def close(self):
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    # --- the i3 IPC protocol ------------------------------------------------
    def message(self, kind, payload=b""):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.ipc_socket)
            s.sendall(b"i3-ipc" + struct.pack("=II", len(payload), kind) + payload)
            header = b""
            while len(header) < 14:
                header += s.recv(14 - len(header))
            length, _ = struct.unpack("=II", header[6:])
            body = b""
            while len(body) < length:
                body += s.recv(length - len(body))
        return json.loads(body)

    def tree(self):
        return self.message(4)

    def windows(self):
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def window_of(self, pid):
        """The mapped window of the process, or None (hidden or never shown)."""
        return next((w for w in self.windows() if w.get("pid") == pid), None)

    def focused_pid(self):
        return next((w.get("pid") for w in self.windows() if w.get("focused")), None)

    def command(self, text):
        return self.message(0, text.encode())
