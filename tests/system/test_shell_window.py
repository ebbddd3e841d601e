"""The built program as a desktop sees it: its window, its page, closing to
the tray, a second start, and a failed start."""

import json
import os
import shutil
import subprocess
import time

import desktop


def start(testcase, x, **extra_env):
    program = desktop.Program(testcase.processes, x.env, extra_env=extra_env)
    window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                timeout=20, message="the main window")[0]
    return program, window


def page_rendered(x, window, path):
    """True when the window shows the page: mostly the light background with
    some text on it, not an empty or black surface."""
    x.run(["import", "-window", str(window), path], timeout=20, check=True)
    out = x.run([desktop.CONVERT, path, "-format", "%k", "info:"]).stdout.strip()
    return out.isdigit() and int(out) > 8


def children(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(p) for p in f.read().split()]


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().decode(errors="replace")


def environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return dict(entry.decode(errors="replace").partition("=")[::2] for entry in f.read().split(b"\0") if entry)


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if "/" in line}


def resolved(path):
    """Each library a program loads of itself, by the name it asks for, as
    its file."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return {name: os.path.realpath(file) for name, _, file in
            (line.split()[:3] for line in out.splitlines() if " => /" in line)}


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]


class ShellWindow(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)

    def test_window_settings_page_and_focus(self):
        program, window = start(self, self.x)
        props = self.x.xprop(window, "WM_NAME", "_MOTIF_WM_HINTS", "_NET_WM_STATE", "WM_NORMAL_HINTS")
        self.assertIn('WM_NAME(STRING) = "Quillane"', props)
        self.assertIn("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0", props)
        self.assertIn("_NET_WM_STATE_ABOVE", props)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", props)
        self.assertIn("minimum size: 440 by 420", props)
        geometry = self.x.geometry(window)
        self.assertEqual((geometry["width"], geometry["height"]), (580, 540))
        self.assertEqual((geometry["x"], geometry["y"]), ((1280 - 580) // 2, (800 - 540) // 2))
        desktop.wait_until(lambda: self.x.active_window() == window, message="focus at start")
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: page_rendered(self.x, window, shot), timeout=20, interval=0.5,
                           message="the page rendered")
        # The page is drawn in software in the web process, and neither
        # process has loaded a GL driver (Mesa's brings LLVM with it): the web
        # process opens its EGL display on the program's own vendor, which
        # has no GL.
        self.assertEqual(desktop.gl_drivers(program.pid), set())
        web = [pid for pid in children(program.pid) if "WebKitWebProcess" in cmdline(pid)]
        self.assertEqual(len(web), 1)
        self.assertEqual(desktop.gl_drivers(web[0]), set())
        self.assertIn(desktop.EGL_VENDOR, mapped_files(web[0]))
        # The webview's processes find their libraries' symbols in the
        # libraries the program names first: they are started with those
        # preloaded, each one a library they load anyway, and then the EGL
        # vendor.
        preload = environment(web[0]).get("LD_PRELOAD", "").split()
        self.assertEqual(preload[-1:], [desktop.EGL_VENDOR], preload)
        first = preload[:-1]
        self.assertGreater(len(first), 3, preload)
        # A sanitizer build keeps the usual order in its own link: its
        # runtime must come first.
        if not desktop.sanitized_build():
            self.assertEqual(first, needed(desktop.PROGRAM)[:len(first)])
        network = [pid for pid in children(program.pid) if "WebKitNetworkProcess" in cmdline(pid)]
        self.assertEqual(len(network), 1)
        for pid in (web[0], network[0]):
            self.assertEqual(environment(pid).get("LD_PRELOAD", "").split(), preload)
            own = resolved(os.readlink(f"/proc/{pid}/exe"))
            self.assertEqual([name for name in first if name not in own], [])
        # The window cannot be made smaller than its minimum size.
        self.x.run(["xdotool", "windowsize", str(window), "200", "200"])
        time.sleep(0.5)
        geometry = self.x.geometry(window)
        self.assertGreaterEqual(geometry["width"], 440)
        self.assertGreaterEqual(geometry["height"], 420)
        self.assertIsNone(program.proc.poll())

    def test_a_broken_egl_vendor_still_brings_the_page_up(self):
        # Beside a copy of the program, a vendor description naming a library
        # that is not there: the web process given it cannot open its display
        # and ends, and the one started after it takes the usual GL driver.
        folder = os.path.join(self.tmp, "program")
        os.mkdir(folder)
        program_copy = os.path.join(folder, "quillane-desktop")
        shutil.copy2(desktop.PROGRAM, program_copy)
        shutil.copy2(desktop.EGL_VENDOR, folder)
        with open(os.path.join(folder, "quillane-egl-vendor.json"), "w") as f:
            json.dump({"file_format_version": "1.0.0", "ICD": {"library_path": os.path.join(folder, "missing.so")}}, f)
        program = self.processes.start([program_copy], env=self.x.env)
        window = desktop.wait_until(lambda: self.x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=20, message="the main window")[0]
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: page_rendered(self.x, window, shot), timeout=30, interval=0.5,
                           message="the page rendered")
        web = [pid for pid in children(program.pid) if "WebKitWebProcess" in cmdline(pid)]
        self.assertEqual(len(web), 1)
        self.assertNotEqual(desktop.gl_drivers(web[0]), set())
        self.assertIsNone(program.poll())

    def test_close_hides_and_a_second_start_brings_it_back(self):
        program, window = start(self, self.x)
        desktop.wait_until(lambda: self.x.active_window() == window, message="focus at start")
        # The window manager's close (Alt+F4 in openbox) only hides the window.
        self.x.key("alt+F4")
        desktop.wait_until(lambda: not self.x.is_viewable(window), message="hidden after close")
        time.sleep(0.5)
        self.assertIsNone(program.proc.poll(), "the process must live on after a close")
        # A second start hands over to the first and exits with status 0.
        second = subprocess.run([desktop.PROGRAM], env=self.x.env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        desktop.wait_until(lambda: self.x.is_viewable(window), message="shown by the second start")
        desktop.wait_until(lambda: self.x.active_window() == window, message="focused by the second start")
        self.assertEqual(len(self.x.find_windows(class_name="quillane-desktop", only_visible=True)), 1)
        self.assertIsNone(program.proc.poll())

    def test_a_start_in_the_tray_stays_hidden_until_asked(self):
        program = self.processes.start([desktop.PROGRAM, "--hidden"], env=self.x.env)
        # By its title: the class also names GTK's unmapped client leader.
        window = desktop.wait_until(lambda: self.x.find_windows(name="^Quillane$"),
                                    timeout=20, message="the window created")[0]
        # Another start in the tray (a second login's autostart) ends at once
        # and leaves the running instance alone.
        second = subprocess.run([desktop.PROGRAM, "--hidden"], env=self.x.env, capture_output=True, timeout=30)
        self.assertEqual((second.returncode, second.stderr), (0, b""))
        self.assertFalse(self.x.is_viewable(window))
        self.assertEqual(self.x.find_windows(class_name="quillane-desktop", only_visible=True), [])
        # A start from the menu brings the window up, with its page loaded
        # while it was hidden.
        second = subprocess.run([desktop.PROGRAM], env=self.x.env, capture_output=True, timeout=30)
        self.assertEqual((second.returncode, second.stderr), (0, b""))
        desktop.wait_until(lambda: self.x.is_viewable(window) and self.x.active_window() == window,
                           message="shown and focused by a menu start")
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: page_rendered(self.x, window, shot), timeout=20, interval=0.5,
                           message="the page rendered")
        self.assertIsNone(program.poll())

    def test_without_a_session_bus_a_second_start_still_ends(self):
        env = dict(self.x.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.tmp, "no-bus"))
        program = desktop.Program(self.processes, env)
        desktop.wait_until(lambda: self.x.find_windows(class_name="quillane-desktop", only_visible=True),
                           timeout=20, message="the main window")
        second = subprocess.run([desktop.PROGRAM], env=env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        time.sleep(1)
        self.assertEqual(len(self.x.find_windows(class_name="quillane-desktop", only_visible=True)), 1)
        self.assertIsNone(program.proc.poll())

    def test_dragging_the_title_bar_moves_the_window(self):
        program, window = start(self, self.x)
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: page_rendered(self.x, window, shot), timeout=20, interval=0.5,
                           message="the page rendered")
        before = self.x.geometry(window)
        # A press on an empty part of the page's title bar starts a window move.
        self.x.run(["xdotool", "mousemove", "--window", str(window), "300", "18"], check=True)
        time.sleep(0.2)
        self.x.run(["xdotool", "mousedown", "1"], check=True)
        time.sleep(0.3)
        for _ in range(10):
            self.x.run(["xdotool", "mousemove_relative", "--", "10", "8"], check=True)
            time.sleep(0.03)
        self.x.run(["xdotool", "mouseup", "1"], check=True)
        moved = desktop.wait_until(lambda: self.x.geometry(window)["x"] != before["x"] and self.x.geometry(window),
                                   message="the window moved")
        self.assertGreater(moved["x"], before["x"] + 50)
        self.assertGreater(moved["y"], before["y"] + 40)


class FailedStart(desktop.DesktopTestCase):
    def test_no_display(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run([desktop.PROGRAM], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 101)
        self.assertTrue(result.stderr.startswith("error while running Quillane Desktop"), result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    desktop.main()
