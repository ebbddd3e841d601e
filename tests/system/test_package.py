"""The Debian package in a clean Debian 12 root, as a user meets it: it was
installed with apt-get and its dependencies alone (the package-root fixture
did that), the program starts from it under Xvfb with its window and tray,
and apt-get remove takes away everything of ours."""

import os
import subprocess
import sys

try:
    from gi.repository import GLib  # noqa: F401  (the tray helpers need it)
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", "-u", *sys.argv])
    raise

import desktop
from test_shell_window import page_rendered
from test_tray_shortcut import Bus, Tray, start_watcher

WORK = os.path.join(desktop.BUILD_DIR, "package-test")
ROOT = os.path.join(WORK, "root")
IN_ROOT = os.path.join(desktop.SOURCE_DIR, "tests", "package", "in-root")
PACKAGE = "quillane-desktop"
ROOT_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def in_root(*argv, env=None, timeout=120):
    env = dict(env or {}, PATH=ROOT_PATH)
    return subprocess.run([IN_ROOT, ROOT, "/usr/bin/env", "-i", *[f"{k}={v}" for k, v in env.items()], *argv],
                          capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, PATH=ROOT_PATH + ":" + os.environ.get("PATH", "")))


class DebianPackage(desktop.DesktopTestCase):
    def test_installs_starts_and_removes_cleanly(self):
        status = in_root("dpkg-query", "-W", "-f=${Status} ${Version}", PACKAGE)
        self.assertEqual(status.stdout, "install ok installed 1.0.1", status.stderr)
        depends = in_root("dpkg-query", "-W", "-f=${Depends}", PACKAGE).stdout
        for needed in ("wl-clipboard", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libc6"):
            self.assertIn(needed, depends)
        # The outside programs it starts came with it.
        self.assertEqual(in_root("sh", "-c", "command -v wl-copy; command -v wl-paste").stdout.split(),
                         ["/usr/bin/wl-copy", "/usr/bin/wl-paste"])
        listed = in_root("dpkg-query", "-L", PACKAGE).stdout.split("\n")
        ours = [path for path in listed if path and not os.path.isdir(ROOT + path)]
        self.assertIn("/usr/bin/quillane-desktop", ours)
        self.assertIn("/etc/xdg/autostart/app.quillane.desktop.desktop", ours)
        self.assertIn("/usr/share/applications/app.quillane.desktop.desktop", ours)
        # The web process's EGL vendor with no GL and its description, in the program's own folder of the
        # multiarch library folder (where no ldconfig is run for it).
        vendors = [path for path in ours if path.startswith("/usr/lib/") and
                   path.endswith("-linux-gnu/quillane-desktop/libquillane-egl-vendor.so")]
        self.assertEqual(len(vendors), 1, ours)
        self.assertIn(os.path.join(os.path.dirname(vendors[0]), "quillane-egl-vendor.json"), ours)

        self.start_from_the_root()

        removed = in_root("apt-get", "remove", "-y", "-q", PACKAGE, env={"DEBIAN_FRONTEND": "noninteractive"})
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        # Not even configuration files are kept back: the package is gone.
        status = in_root("dpkg-query", "-W", "-f=${db:Status-Abbrev}", PACKAGE)
        self.assertNotIn(status.stdout.strip(), ("ii", "rc", "iU", "iF"), status.stdout)
        self.assertEqual([path for path in ours if os.path.lexists(ROOT + path)], [])
        leftovers = []
        for folder, dirs, names in os.walk(ROOT):
            relative = "/" + os.path.relpath(folder, ROOT)
            # The session's own files (a user's home in /tmp) and the logs of
            # apt and dpkg are not the package's.
            if relative in ("/tmp", "/var/log", "/proc", "/sys", "/dev"):
                dirs[:] = []
                continue
            leftovers += [os.path.join(relative, name) for name in dirs + names if "quillane" in name.lower()]
        self.assertEqual(leftovers, [])

    def start_from_the_root(self):
        x = desktop.XServer(self.processes)
        watcher, watcher_lines = start_watcher(self, x.env)
        os.makedirs(os.path.join(ROOT, "tmp", "run"), mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(ROOT, "tmp", "home"), exist_ok=True)
        env = {"HOME": "/tmp/home", "XDG_RUNTIME_DIR": "/tmp/run", "DISPLAY": x.display, "XDG_SESSION_TYPE": "x11",
               "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "LIBGL_ALWAYS_SOFTWARE": "1",
               "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        program = self.processes.start(
            [IN_ROOT, ROOT, "/usr/bin/env", "-i", f"PATH={ROOT_PATH}", *[f"{k}={v}" for k, v in env.items()],
             "/usr/bin/quillane-desktop"], env=dict(os.environ, PATH=ROOT_PATH + ":" + os.environ.get("PATH", "")))
        registered = watcher_lines.wait(lambda l: "registered" in l, timeout=60, message="the tray item")
        window = desktop.wait_until(lambda: x.find_windows(name="^Quillane$", only_visible=True), timeout=60,
                                    message="the main window")[0]
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: page_rendered(x, window, shot), timeout=60, interval=0.5,
                           message="the page rendered")
        Tray(Bus(), registered["registered"]).click("Quit Quillane")
        self.assertEqual(program.wait(30), 0)


if __name__ == "__main__":
    desktop.main()
