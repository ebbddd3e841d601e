"""The stand-in of the product's web service for system tests: started as a
process of the test on the loopback port that the stand-in build of the
program was built for, with its rows in a SQLite file that outlives a
restart. See tests/server/README.md for what it speaks and how to make it
misbehave."""

import json
import os
import subprocess
import urllib.error
import urllib.parse
import urllib.request

import desktop

SERVER_DIR = os.path.abspath(os.path.join(desktop.SOURCE_DIR, "tests", "server"))
# The program built with settings that name the stand-in's origin.
STANDIN_PROGRAM = os.path.join(desktop.BUILD_DIR, "standin-flavour", "quillane-desktop")
SETTINGS_FILE = os.path.join(desktop.BUILD_DIR, "standin-settings.json")


def settings():
    with open(SETTINGS_FILE) as handle:
        return json.load(handle)


def standin_origin():
    """The origin compiled into the stand-in build of the program."""
    return settings()["productServerOrigin"]


def standin_port():
    return int(standin_origin().rsplit(":", 1)[1])


class StandIn:
    """One stand-in process; `restart` keeps its database."""

    def __init__(self, processes, db_path, port=None):
        self.processes = processes
        self.db_path = db_path
        self.port = standin_port() if port is None else port
        self.proc = None
        self.start()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def start(self):
        tsx = os.path.join(SERVER_DIR, "node_modules", ".bin", "tsx")
        self.proc = self.processes.start([tsx, "main.ts", "--db", self.db_path, "--port", str(self.port)],
                                         cwd=SERVER_DIR, stdout=subprocess.PIPE, stderr=None)
        line = self.proc.stdout.readline().decode()
        if not line:
            raise RuntimeError(f"the stand-in service did not start (exit {self.proc.poll()})")
        ready = json.loads(line)
        if not ready.get("ready"):
            raise RuntimeError(f"the stand-in service said {line!r}")

    def stop(self):
        self.processes.stop(self.proc)
        self.proc.stdout.close()

    def restart(self):
        self.stop()
        self.start()

    # --- the tests' controls (tests/server/routes/control.ts) ------------------
    def control(self, method, path, body=None, timeout=10):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"{self.origin}/__control/{path}", data=data, method=method)
        with urllib.request.urlopen(request, timeout=timeout) as answer:
            return json.loads(answer.read() or b"null")

    def account(self, email, password="correct horse"):
        """Makes the account (when new) and returns a session record of it as the page stores it."""
        self.control("POST", "users", {"email": email, "password": password})
        issued = self.control("POST", "sessions", {"email": email})
        return {"serverUrl": self.origin, "accessToken": issued["access_token"],
                "refreshToken": issued["refresh_token"], "expiresAt": issued["expires_at"],
                "user": issued["user"]}

    def clips(self, email):
        return self.control("GET", "clips?email=" + urllib.parse.quote(email))["clips"]

    def live_clips(self, email):
        return [clip for clip in self.clips(email) if not clip["deleted_at"]]

    def fault(self, **rule):
        return self.control("POST", "faults", rule)

    def clear_faults(self):
        return self.control("DELETE", "faults")

    def drop_realtime(self):
        return self.control("POST", "realtime/drop", {})["dropped"]

    def realtime_channels(self):
        return self.control("GET", "realtime")["channels"]

    def settings(self, **values):
        return self.control("POST", "settings", values)
