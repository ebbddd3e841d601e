"""Real desktop peers for system tests: an X server, a window manager, a
nested Wayland compositor, the built program, and small helpers to observe
them from outside the way a desktop would (xprop, xwininfo, xclip, xdotool).

Every process a test starts is tracked and stopped by PID when the test ends.
"""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD_DIR = os.environ.get("QUILLANE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.environ.get("QUILLANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.path.join(BUILD_DIR, "quillane-desktop")
# The EGL vendor with no GL that the web process is given, and its
# description, beside the built program.
EGL_VENDOR = os.path.join(os.path.realpath(BUILD_DIR), "libquillane-egl-vendor.so")
EGL_VENDOR_DESCRIPTION = os.path.join(os.path.realpath(BUILD_DIR), "quillane-egl-vendor.json")


def sanitized_build():
    """Whether the program under test is a sanitizer build."""
    try:
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            return any(line.startswith("QUILLANE_SANITIZE:") and line.strip().split("=", 1)[1] != ""
                       for line in f)
    except OSError:
        return False
# ImageMagick's convert by its own name: a plain "convert" on PATH may be another program.
CONVERT = shutil.which("convert-im6.q16") or "/usr/bin/convert"


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition"):
    """Polls `predicate` until it returns a true value; returns that value."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = predicate()
        except Exception as error:  # a peer not ready yet
            last = error
            last_value = None
        else:
            if last:
                return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {message} (last: {last!r})")


class Processes:
    """Starts processes and stops every one of them by PID."""

    def __init__(self):
        self._procs = []
        self._releases = []

    def release_when_stopped(self, release):
        """Calls `release` once every process is stopped."""
        self._releases.append(release)

    def start(self, argv, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs):
        proc = subprocess.Popen(argv, env=env, stdout=stdout, stderr=stderr, start_new_session=True, **kwargs)
        self._procs.append(proc)
        return proc

    def stop(self, proc, timeout=3.0):
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait(timeout)

    def stop_all(self):
        for proc in reversed(self._procs):
            self.stop(proc)
        self._procs.clear()
        for release in reversed(self._releases):
            release()
        self._releases.clear()


# The tests' X servers take display numbers from this range, each number held
# by a lock of the test's process while its server runs. A server left to
# choose (-displayfd) takes the first number whose sockets it can bind, and in
# a network namespace of its own it sees no other server's: servers of tests
# running side by side would all take :0, and share the keymap file the X
# server compiles under the display's number.
FIRST_DISPLAY = 100
LAST_DISPLAY = 999


def claim_display_number():
    """A display number free of other tests' and other X servers, with the
    descriptor that holds it (closing it gives the number back)."""
    for number in range(FIRST_DISPLAY, LAST_DISPLAY + 1):
        try:
            fd = os.open(f"/tmp/quillane-display-{number}.lock", os.O_RDONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC,
                         0o644)
        except OSError:
            continue
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            continue
        if os.path.exists(f"/tmp/.X{number}-lock"):  # a server outside the tests, or one left running
            os.close(fd)
            continue
        return number, fd
    raise RuntimeError("no free X display number")


class XServer:
    """An Xvfb display, optionally with openbox managing its windows."""

    def __init__(self, processes, window_manager=True, size="1280x800x24"):
        for _attempt in range(5):
            claimed, hold = claim_display_number()
            read_fd, write_fd = os.pipe()
            self.xvfb = processes.start(
                ["Xvfb", f":{claimed}", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp",
                 "+extension", "XFIXES"],
                pass_fds=(write_fd,))
            os.close(write_fd)
            with os.fdopen(read_fd) as pipe:
                number = pipe.readline().strip()
            if number:
                processes.release_when_stopped(lambda: os.close(hold))
                break
            # The number was taken after all (a server without a lock file).
            self.xvfb.wait()
            os.close(hold)
        else:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, XDG_SESSION_TYPE="x11", GDK_BACKEND="x11")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = processes.start(["openbox", "--sm-disable"], env=self.env)

            def managed():
                # On a busy machine openbox can give up while the display is
                # still settling; it is started again until it manages it.
                if self.wm.poll() is not None:
                    self.wm = processes.start(["openbox", "--sm-disable"], env=self.env)
                    return False
                return ("_NET_SUPPORTING_WM_CHECK" in self.run(["xprop", "-root"]).stdout
                        and "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout)

            wait_until(managed, timeout=30, message="openbox")

    def run(self, argv, input=None, timeout=10, check=False, text=True):
        return subprocess.run(argv, env=self.env, input=input, capture_output=True, timeout=timeout,
                              check=check, text=text)

    # --- windows -----------------------------------------------------------
    def find_windows(self, name=None, class_name=None, only_visible=False):
        argv = ["xdotool", "search"]
        if only_visible:
            argv.append("--onlyvisible")
        if class_name:
            argv += ["--class", class_name]
        else:
            argv += ["--name", name or "."]
        out = self.run(argv).stdout.split()
        return [int(w) for w in out]

    def xprop(self, window, *props):
        return self.run(["xprop", "-id", str(window), *props]).stdout

    def geometry(self, window):
        out = self.run(["xwininfo", "-id", str(window)]).stdout
        def field(label):
            match = re.search(label + r":\s+(-?\d+)", out)
            return int(match.group(1)) if match else None
        return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                "width": field("Width"), "height": field("Height"),
                "map_state": re.search(r"Map State:\s+(\w+)", out).group(1) if "Map State" in out else None}

    def is_viewable(self, window):
        return self.geometry(window)["map_state"] == "IsViewable"

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"]).stdout.strip()
        return int(out) if out.isdigit() else None

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def screenshot(self, path, window="root"):
        convert = shutil.which("convert-im6.q16") or "/usr/bin/convert"
        self.run(["import", "-window", str(window), path] if shutil.which("import") else
                 [convert, "x:" + str(window), path], check=True, timeout=30)

    # --- clipboard ---------------------------------------------------------
    def copy_text(self, text, processes, target=None):
        """Makes xclip own the clipboard with `text` until the next copy."""
        argv = ["xclip", "-selection", "clipboard", "-quiet"]
        if target:
            argv += ["-t", target]
        proc = processes.start(argv, env=self.env, stdin=subprocess.PIPE)
        proc.stdin.write(text.encode() if isinstance(text, str) else text)
        proc.stdin.close()
        return proc

    def clipboard_text(self):
        result = self.run(["xclip", "-selection", "clipboard", "-o"], timeout=5)
        return result.stdout if result.returncode == 0 else None

    def clipboard_targets(self):
        result = self.run(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"], timeout=5)
        return result.stdout.split() if result.returncode == 0 else []


class NestedWayland:
    """A weston compositor nested in an X display, with a seat, so that
    wl-copy and wl-paste work."""

    def __init__(self, processes, xserver):
        self.socket = "quillane-test-" + str(os.getpid()) + "-" + str(int(time.monotonic() * 1000) % 100000)
        env = dict(xserver.env)
        self.proc = processes.start(["weston", "--backend=x11-backend.so", "--socket=" + self.socket,
                                     "--idle-time=0"], env=env)
        runtime = os.environ["XDG_RUNTIME_DIR"]
        wait_until(lambda: os.path.exists(os.path.join(runtime, self.socket)), timeout=15, message="weston socket")
        self.env = dict(xserver.env, WAYLAND_DISPLAY=self.socket, XDG_SESSION_TYPE="wayland", GDK_BACKEND="wayland")

    def run(self, argv, input=None, timeout=10):
        return subprocess.run(argv, env=self.env, input=input, capture_output=True, timeout=timeout)


class Program:
    """The built executable, observed from outside."""

    def __init__(self, processes, env, extra_env=None, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL):
        self.env = dict(env, **(extra_env or {}))
        self.proc = processes.start([PROGRAM], env=self.env, stdout=stdout, stderr=stderr)

    @property
    def pid(self):
        return self.proc.pid


def gl_drivers(pid):
    """The GL driver libraries a process has loaded (Mesa's bring LLVM)."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if re.search(r"_dri\.so|lib(EGL|GLX)_mesa|libLLVM", line)}


def data_home(env=None):
    env = env or os.environ
    return env.get("XDG_DATA_HOME") or os.path.join(env["HOME"], ".local", "share")


class DesktopTestCase(unittest.TestCase):
    """Base class: self.processes is stopped after every test."""

    def setUp(self):
        self.processes = Processes()
        self.addCleanup(self.processes.stop_all)
        self.tmp = tempfile.mkdtemp(prefix="quillane-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)


def main():
    unittest.main(verbosity=2)
