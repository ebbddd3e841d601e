"""The GNOME bridge of the real program, reached over loopback as the
companion component reaches it: the private token file, the exact answers,
and a report that ends up in the page's history tagged with the reported
application. The token survives a restart."""

import json
import os
import socket
import stat
import uuid

import desktop
from test_picker import start_program, stored_clips

BRIDGE_PORT = 47821
ACCEPTED = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
REJECTED = b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"


def token_file(env):
    return os.path.join(env["HOME"], ".config", "quillane", "bridge.token")


def listening_inode(port):
    """The socket inode of the loopback listener on `port`, or None."""
    wanted = f"0100007F:{port:04X}"
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == wanted and fields[3] == "0A":  # LISTEN
                return fields[9]
    return None


def owns_socket(pid, inode):
    fd_dir = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_dir):
        try:
            if os.readlink(os.path.join(fd_dir, fd)) == f"socket:[{inode}]":
                return True
        except OSError:
            pass
    return False


def send_report(token, body):
    data = json.dumps(body).encode()
    request = (b"POST /clip HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
               (b"X-Quillane-Token: " + token.encode() + b"\r\n" if token is not None else b"") +
               b"Content-Type: application/json\r\nContent-Length: " + str(len(data)).encode() + b"\r\n\r\n" + data)
    with socket.create_connection(("127.0.0.1", BRIDGE_PORT), timeout=10) as s:
        s.sendall(request)
        answer = b""
        while True:
            chunk = s.recv(4096)
            if not chunk:
                return answer
            answer += chunk


class GnomeBridge(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)
        if os.path.exists(token_file(self.x.env)):
            os.remove(token_file(self.x.env))

    def start_with_bridge(self):
        """Starts the program and waits for its bridge. The port is fixed, so
        another run of the program on this machine may hold it: then wait
        for the port to come free and start again."""
        for _ in range(3):
            desktop.wait_until(lambda: listening_inode(BRIDGE_PORT) is None, timeout=180, interval=0.5,
                               message="port 47821 free")
            program, _ = start_program(self, self.x)
            inode = desktop.wait_until(lambda: listening_inode(BRIDGE_PORT), timeout=20,
                                       message="a listener on port 47821")
            if owns_socket(program.pid, inode):
                return program
            self.processes.stop(program.proc)
        self.fail("port 47821 stayed taken by another program")

    def test_private_token_exact_answers_and_a_tagged_capture(self):
        env = self.x.env
        path = token_file(env)
        self.assertFalse(os.path.exists(path))
        program = self.start_with_bridge()

        mode = stat.S_IMODE(os.stat(path).st_mode)
        self.assertEqual(mode, 0o600)
        with open(path) as f:
            token = f.read()
        self.assertRegex(token, r"^[0-9a-f]{64}$")

        text = f"reported by the companion {uuid.uuid4()}"
        report = {"text": text, "source": "org.kde.kate", "windowTitle": "notes.txt"}
        self.assertEqual(send_report(None, report), REJECTED)
        self.assertEqual(send_report("0" * 64, report), REJECTED)
        self.assertEqual(send_report(token, {"text": f"ignored {text}", "ignore": True}), ACCEPTED)
        self.assertEqual(send_report(token, report), ACCEPTED)

        clips = desktop.wait_until(lambda: [c for c in stored_clips(env) if c.get("content") == text],
                                   timeout=15, message="the reported clip in the history")
        self.assertEqual(clips[0].get("source_domain"), "app:Kate")
        self.assertFalse([c for c in stored_clips(env) if c.get("content", "").startswith("ignored ")])

        # A restart reads the same token back and leaves the file as it was.
        self.processes.stop(program.proc)
        desktop.wait_until(lambda: listening_inode(BRIDGE_PORT) is None, timeout=10, message="the port released")
        self.start_with_bridge()
        with open(path) as f:
            self.assertEqual(f.read(), token)
        self.assertEqual(send_report(token, {"text": "after restart", "source": "org.gnome.Terminal"}), ACCEPTED)

    def test_a_short_token_file_is_replaced_at_start(self):
        env = self.x.env
        path = token_file(env)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("a" * 31)
        os.chmod(path, 0o644)
        self.start_with_bridge()
        with open(path) as f:
            token = f.read()
        self.assertRegex(token, r"^[0-9a-f]{64}$")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(send_report("a" * 31, {"text": "x"}), REJECTED)
        self.assertEqual(send_report(token, {"text": "x"}), ACCEPTED)


if __name__ == "__main__":
    desktop.main()
