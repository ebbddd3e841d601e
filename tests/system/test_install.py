"""The program installed as a desktop installs it: `cmake --install` under a
prefix and DESTDIR, its entries checked by the desktop's own validators, and
then started the ways a desktop starts it: the session's autostart (in the
tray, window unmapped) and the application menu (window up, or the running
one raised), through GIO's desktop-entry launcher as a session does."""

import configparser
import json
import os
import struct
import subprocess
import sys
import tempfile

try:
    from gi.repository import Gio, GLib
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", "-u", *sys.argv])
    raise

import desktop
from test_tray_shortcut import Bus, Tray, start_watcher

APP_ID = "app.quillane.desktop"


def cmake_install(prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    result = subprocess.run(["cmake", "--install", desktop.BUILD_DIR, "--prefix", prefix], env=env,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed: {result.stdout}{result.stderr}")
    with open(os.path.join(desktop.BUILD_DIR, "install_manifest.txt")) as manifest:
        return sorted(line.rstrip("\n") for line in manifest if line.strip())


def read_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as entry:
        parser.read_file(entry)
    return dict(parser["Desktop Entry"])


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def files_under(root):
    return sorted(os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names)


class InstalledFiles(desktop.DesktopTestCase):
    """A packager's install: prefix /usr into a staging DESTDIR."""

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="quillane-stage-")
        cls.manifest = cmake_install("/usr", destdir=cls.stage)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.stage])

    def path(self, relative):
        return os.path.join(self.stage, relative.lstrip("/"))

    def test_layout_and_manifest(self):
        expected = ["/usr/bin/quillane-desktop",
                    f"/usr/share/applications/{APP_ID}.desktop",
                    f"/etc/xdg/autostart/{APP_ID}.desktop",
                    f"/usr/share/metainfo/{APP_ID}.metainfo.xml"]
        for relative in expected:
            self.assertTrue(os.path.isfile(self.path(relative)), relative)
        self.assertTrue(os.access(self.path("/usr/bin/quillane-desktop"), os.X_OK))
        # Everything installed is in the manifest (so it can be taken away
        # again) and nothing lands outside the prefix but the autostart entry.
        self.assertEqual(files_under(self.stage), [self.path(path) for path in self.manifest])
        for relative in self.manifest:
            self.assertTrue(relative.startswith("/usr/") or relative.startswith("/etc/xdg/autostart/"), relative)
        # The web process's EGL vendor with no GL lies in the program's own
        # library folder, its description beside it naming it where it is
        # installed.
        vendors = [path for path in self.manifest if path.endswith("/quillane-desktop/libquillane-egl-vendor.so")]
        self.assertEqual(len(vendors), 1, self.manifest)
        with open(self.path(os.path.join(os.path.dirname(vendors[0]), "quillane-egl-vendor.json"))) as f:
            self.assertEqual(json.load(f)["ICD"]["library_path"], vendors[0])
        # The installed program is the built one and answers as such.
        version = subprocess.run([self.path("/usr/bin/quillane-desktop"), "--version"], capture_output=True,
                                 text=True, timeout=20)
        self.assertEqual(version.stdout, "quillane-desktop 1.0.1\n")

    def test_icons_are_the_sizes_their_folders_say(self):
        icons = self.path("/usr/share/icons/hicolor")
        sizes = {"32x32": (32, 32), "64x64": (64, 64), "128x128": (128, 128), "128x128@2": (256, 256),
                 "256x256": (256, 256)}
        for folder, size in sizes.items():
            with self.subTest(folder=folder):
                self.assertEqual(png_size(os.path.join(icons, folder, "apps", APP_ID + ".png")), size)
        with open(os.path.join(icons, "scalable", "apps", APP_ID + ".svg")) as svg:
            self.assertIn("<svg", svg.read(512))

    def test_entries_pass_the_desktop_validators(self):
        entries = [self.path(f"/usr/share/applications/{APP_ID}.desktop"),
                   self.path(f"/etc/xdg/autostart/{APP_ID}.desktop")]
        result = subprocess.run(["desktop-file-validate", *entries], capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        # The metadata together with the entry and icons it refers to; no
        # network here, so its remote screenshots are not fetched.
        result = subprocess.run(["appstreamcli", "validate-tree", "--no-net", "--pedantic", self.stage],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        menu = read_entry(entries[0])
        self.assertEqual({k: menu.get(k) for k in ("Type", "Name", "Icon", "Terminal", "Exec", "TryExec")},
                         {"Type": "Application", "Name": "Quillane", "Icon": APP_ID, "Terminal": "false",
                          "Exec": "/usr/bin/quillane-desktop", "TryExec": "/usr/bin/quillane-desktop"})
        self.assertIn("Utility", menu["Categories"].split(";"))
        self.assertTrue(menu["Comment"])
        autostart = read_entry(entries[1])
        self.assertEqual(autostart["Exec"], "/usr/bin/quillane-desktop --hidden")
        self.assertEqual(autostart["TryExec"], "/usr/bin/quillane-desktop")
        self.assertNotIn("Hidden", autostart)

    def test_metadata_shows_the_readme_screenshots(self):
        import xml.etree.ElementTree as ElementTree
        root = ElementTree.parse(self.path(f"/usr/share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, APP_ID + ".desktop")
        self.assertGreaterEqual(len(root.find("description")), 2)
        shots = [os.path.basename(image.text) for image in root.iter("image")]
        with open(os.path.join(desktop.SOURCE_DIR, "README.md")) as readme:
            text = readme.read()
        self.assertEqual(len(shots), 2)
        for name in shots:
            self.assertIn(f"(docs/screenshots/{name})", text)
            self.assertTrue(os.path.isfile(os.path.join(desktop.SOURCE_DIR, "docs", "screenshots", name)))
        self.assertEqual(root.find("releases/release").get("version"), "1.0.1")

    def test_any_prefix_is_named_in_a_form_launchers_read_back(self):
        # A prefix with characters that the entry format quotes or escapes.
        # (Not "%": the entry doubles it as it should, but GIO checks the
        # program's path before undoing that and would skip the entry.) GIO
        # loads an entry only when the program it names exists.
        root = tempfile.mkdtemp(prefix="quillane-odd-")
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        prefix = os.path.join(root, 'my apps "q" $HOME `x`')
        cmake_install(prefix)
        program = os.path.join(prefix, "bin", "quillane-desktop")
        for entry, args in [(os.path.join(prefix, "share", "applications", APP_ID + ".desktop"), []),
                            (os.path.join(prefix, "etc", "xdg", "autostart", APP_ID + ".desktop"), ["--hidden"])]:
            with self.subTest(entry=entry):
                result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout)
                info = Gio.DesktopAppInfo.new_from_filename(entry)
                self.assertIsNotNone(info)
                ok, argv = GLib.shell_parse_argv(info.get_commandline())
                self.assertEqual(argv, [program, *args])


def autostart_entries(env):
    """The autostart entries a session starts, found and filtered the way the
    XDG autostart rules say: the user's folder first, then each configuration
    folder; an entry of the same name earlier on hides later ones; Hidden,
    TryExec and OnlyShowIn/NotShowIn are honoured."""
    folders = [env.get("XDG_CONFIG_HOME") or os.path.join(env["HOME"], ".config")]
    folders += (env.get("XDG_CONFIG_DIRS") or "/etc/xdg").split(":")
    desktops = [d for d in env.get("XDG_CURRENT_DESKTOP", "").split(":") if d]
    seen, found = set(), []
    for folder in folders:
        autostart = os.path.join(folder, "autostart")
        if not os.path.isdir(autostart):
            continue
        for name in sorted(os.listdir(autostart)):
            if not name.endswith(".desktop") or name in seen:
                continue
            seen.add(name)
            info = Gio.DesktopAppInfo.new_from_filename(os.path.join(autostart, name))
            if info is None or info.get_is_hidden() or not info.get_show_in(desktops[0] if desktops else None):
                continue
            try_exec = info.get_string("TryExec")
            if try_exec and not (os.path.isabs(try_exec) and os.access(try_exec, os.X_OK)) \
                    and not GLib.find_program_in_path(try_exec or ""):
                continue
            found.append(info)
    return found


class StartedAsADesktopStartsIt(desktop.DesktopTestCase):
    """An install under a private prefix that this session's desktop reads:
    its configuration folder for autostart, its data folder for the menu."""

    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.tmp, "prefix")
        cmake_install(self.prefix)
        self.x = desktop.XServer(self.processes)
        self.env = dict(self.x.env, XDG_CONFIG_DIRS=os.path.join(self.prefix, "etc", "xdg"),
                        XDG_DATA_DIRS=os.path.join(self.prefix, "share") + ":/usr/share")
        self.bus = Bus()
        self.pids = []
        self.addCleanup(self.stop_launched)

    def stop_launched(self):
        for pid in self.pids:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass

    def launch(self, info):
        context = Gio.AppLaunchContext()
        for name, value in self.env.items():
            context.setenv(name, value)
        pids = []
        info.launch_uris_as_manager([], context, GLib.SpawnFlags.DO_NOT_REAP_CHILD, None, None,
                                    lambda _info, pid, _data: pids.append(pid), None)
        self.assertEqual(len(pids), 1)
        self.pids.append(pids[0])
        return pids[0]

    def exit_status(self, pid):
        def reaped():
            done, status = os.waitpid(pid, os.WNOHANG)
            return (done, status) if done else None
        _, status = desktop.wait_until(reaped, timeout=20, message="the program to end")
        return os.waitstatus_to_exitcode(status)

    def main_window(self, visible):
        # By its title: the class also names GTK's unmapped client leader.
        return desktop.wait_until(lambda: self.x.find_windows(name="^Quillane$", only_visible=visible),
                                  timeout=30, message="the main window")[0]

    def test_a_day_of_session_starts_and_menu_starts(self):
        watcher, watcher_lines = start_watcher(self, self.env)
        menu = Gio.DesktopAppInfo.new_from_filename(
            os.path.join(self.prefix, "share", "applications", APP_ID + ".desktop"))
        # The menu finds the entry by its name, as launchers do.
        lookup_env = dict(os.environ, XDG_DATA_DIRS=self.env["XDG_DATA_DIRS"])
        listed = subprocess.run(["/usr/bin/python3", "-c",
                                 "from gi.repository import Gio; "
                                 f"print(Gio.DesktopAppInfo.new('{APP_ID}.desktop').get_filename())"],
                                env=lookup_env, capture_output=True, text=True, timeout=30)
        self.assertEqual(listed.stdout.strip(), menu.get_filename())

        # Morning: the session starts, and with it the program, in the tray.
        entries = autostart_entries(self.env)
        self.assertEqual([info.get_id() or os.path.basename(info.get_filename()) for info in entries],
                         [APP_ID + ".desktop"])
        self.assertEqual(entries[0].get_executable(), os.path.join(self.prefix, "bin", "quillane-desktop"))
        pid = self.launch(entries[0])
        registered = watcher_lines.wait(lambda l: "registered" in l, timeout=30, message="the tray item")
        tray = Tray(self.bus, registered["registered"])
        self.assertEqual(tray.props()["Id"], "quillane-tray")
        window = self.main_window(visible=False)
        self.assertEqual(self.x.geometry(window)["map_state"], "IsUnMapped")
        self.assertEqual(self.x.find_windows(name="^Quillane$", only_visible=True), [])

        # Later the user picks it from the menu: the running one comes up.
        self.launch(menu)
        desktop.wait_until(lambda: self.x.is_viewable(window) and self.x.active_window() == window,
                           timeout=30, message="the window raised by the menu start")
        # The desktop ties the window to the menu entry (its icon, its name
        # in the task list) by the application id, or else by the class.
        props = self.x.xprop(window, "_GTK_APPLICATION_ID", "WM_CLASS")
        self.assertEqual(os.path.basename(menu.get_filename()), APP_ID + ".desktop")
        self.assertIn(f'_GTK_APPLICATION_ID(UTF8_STRING) = "{APP_ID}"', props)
        self.assertIn(f'WM_CLASS(STRING) = "{menu.get_startup_wm_class()}"', props)
        # The installed program gives its web process the installed EGL
        # vendor, and no GL driver is loaded.
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            web = [int(p) for p in f.read().split() if os.readlink(f"/proc/{p}/exe").endswith("/WebKitWebProcess")]
        self.assertEqual(len(web), 1)
        with open(f"/proc/{web[0]}/maps") as f:
            mapped = {line.split()[-1] for line in f if "/" in line}
        vendor = [path for path in mapped if path.endswith("/libquillane-egl-vendor.so")]
        self.assertEqual(len(vendor), 1, mapped)
        self.assertTrue(vendor[0].startswith(os.path.realpath(self.prefix) + "/"), vendor)
        self.assertEqual(desktop.gl_drivers(web[0]), set())
        tray.click("Quit Quillane")
        self.assertEqual(self.exit_status(pid), 0)

        # Next start from the menu, with nothing running: the window shows.
        pid = self.launch(menu)
        window = self.main_window(visible=True)
        desktop.wait_until(lambda: self.x.active_window() == window, timeout=30, message="focus at a menu start")
        registered = watcher_lines.wait(lambda l: "registered" in l and l.get("sender") != registered["sender"],
                                        timeout=30, message="the second tray item")
        Tray(self.bus, registered["registered"]).click("Quit Quillane")
        self.assertEqual(self.exit_status(pid), 0)


if __name__ == "__main__":
    desktop.main()

