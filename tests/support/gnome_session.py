"""A headless GNOME Shell session for system tests: a private system bus and
session bus, the shell on a virtual monitor, extensions installed in a
system data folder of its own, and a test-only helper extension with a
virtual keyboard driven over the session bus.

The shell is heavy: start one session per test module and share it. Every
process of the session carries a marker in its environment, so the bus-
activated helpers the shell starts are swept by PID when the session ends.
"""

import os
import shutil
import signal
import subprocess
import time
import uuid

from desktop import SOURCE_DIR, wait_until

HELPER_UUID = "gnome-test-desktop@quillane.test"
HELPER_DIR = os.path.join(SOURCE_DIR, "tests", "support", HELPER_UUID)
MARKER = "QUILLANE_GNOME_TEST_SESSION"

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
"""

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={runtime}</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _read_address(proc):
    line = proc.stdout.readline().decode().strip()
    if not line:
        raise RuntimeError("dbus-daemon did not start")
    return line


def shell_version():
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True, timeout=30).stdout
    return out.split()[-1] if out else ""


class GnomeSession:
    """One headless GNOME Shell with the given extensions enabled.

    `install(prefix)` is called with an installation prefix whose data folder
    `<prefix>/share` the shell looks in as a system data folder (extensions
    go to `<prefix>/share/gnome-shell/extensions/<uuid>`)."""

    def __init__(self, processes, root, extension_uuids, install):
        self.processes = processes
        self.root = root
        self.marker = str(uuid.uuid4())
        runtime = os.environ["XDG_RUNTIME_DIR"]
        self.ready_file = os.path.join(runtime, "quillane-test-desktop.ready")
        if os.path.exists(self.ready_file):
            os.remove(self.ready_file)

        prefix = os.path.join(root, "system")
        self.data_dir = os.path.join(prefix, "share")
        install(prefix)
        self.extensions_dir = os.path.join(self.data_dir, "gnome-shell", "extensions")
        shutil.copytree(HELPER_DIR, os.path.join(self.extensions_dir, HELPER_UUID))

        base = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "GDK_BACKEND"):
            base.pop(name, None)
        base[MARKER] = self.marker
        base["XDG_DATA_DIRS"] = self.data_dir + ":/usr/local/share:/usr/share"

        # This image has /run/systemd/seats, so the shell wants a system bus.
        system_socket = os.path.join(root, "system_bus_socket")
        system_config = os.path.join(root, "system-bus.conf")
        with open(system_config, "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(socket=system_socket))
        system_bus = processes.start(["dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + system_config],
                                     env=base, stdout=subprocess.PIPE)
        base["DBUS_SYSTEM_BUS_ADDRESS"] = _read_address(system_bus)

        session_config = os.path.join(root, "session-bus.conf")
        with open(session_config, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(runtime=runtime))
        session_bus = processes.start(["dbus-daemon", "--nofork", "--print-address=1",
                                       "--config-file=" + session_config], env=base, stdout=subprocess.PIPE)
        base["DBUS_SESSION_BUS_ADDRESS"] = _read_address(session_bus)
        self.env = base

        self.version = version = shell_version()
        for schema, key, value in [
                ("org.gnome.shell", "enabled-extensions", repr([HELPER_UUID, *extension_uuids])),
                ("org.gnome.shell", "welcome-dialog-last-shown-version", repr(version or "999")),
                ("org.gnome.desktop.interface", "enable-animations", "false"),
                ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
                ("org.gnome.desktop.session", "idle-delay", "uint32 0")]:
            subprocess.run(["gsettings", "set", schema, key, value], env=base, check=True, timeout=30)

        self.log_path = os.path.join(root, "gnome-shell.log")
        self.log = open(self.log_path, "wb")
        self.shell = processes.start(["gnome-shell", "--headless", "--wayland", "--no-x11",
                                      "--virtual-monitor", "1280x800"],
                                     env=dict(base, XDG_SESSION_TYPE="wayland"), stdout=self.log, stderr=self.log)
        wait_until(lambda: os.path.exists(self.ready_file) or self.shell.poll() is not None, timeout=60,
                   interval=0.1, message="the GNOME Shell session")
        if self.shell.poll() is not None:
            raise RuntimeError("gnome-shell exited at start:\n" + self.log_text())
        self.wayland_env = dict(base, WAYLAND_DISPLAY="wayland-0", XDG_SESSION_TYPE="wayland",
                                XDG_CURRENT_DESKTOP="GNOME", GDK_BACKEND="wayland")

    def log_text(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    # --- the helper extension ----------------------------------------------
    def _call(self, method, *args, timeout=20):
        result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                                 "--object-path", "/app/quillane/TestDesktop",
                                 "--method", "app.quillane.TestDesktop." + method, *args],
                                env=self.env, capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"{method} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def chord(self, *keys):
        """Presses the keys together on the virtual keyboard, e.g. chord("Control_L", "c")."""
        self._call("Chord", "[" + ", ".join(repr(k) for k in keys) + "]")

    def focused_window(self):
        """The focused window's GTK application id or class, or ''."""
        out = self._call("FocusedWindow")  # ('name',)
        return out[2:-3] if out.startswith("('") else ""

    def clipboard_text(self):
        """The clipboard's text as the shell reads it."""
        out = self._call("ClipboardText")
        return eval(out)[0] if out.startswith("(") else None  # a GVariant text tuple

    def focus(self, source, timeout=20):
        """Brings the window of `source` to the front and waits until it has the focus."""
        def focused():
            if self.focused_window() == source:
                return True
            self._call("Activate", repr(source))
            return False
        wait_until(focused, timeout=timeout, interval=0.2, message=f"{source} focused")

    # --- the end -----------------------------------------------------------
    def _marked_pids(self):
        pids = []
        needle = f"{MARKER}={self.marker}".encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                pass
        return pids

    def stop(self):
        self.processes.stop(self.shell, timeout=10)
        # What the buses started outlives the shell: sweep it by PID.
        deadline = time.monotonic() + 5
        sent = set()
        while time.monotonic() < deadline:
            pids = self._marked_pids()
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL if pid in sent else signal.SIGTERM)
                except ProcessLookupError:
                    pass
                sent.add(pid)
            time.sleep(0.1)
        self.processes.stop_all()
        self.log.close()
