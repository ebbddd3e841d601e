"""The tray icon, its menu and the global shortcut, driven the way a desktop
drives them: a tray host over the private session bus (a stand-in
StatusNotifierWatcher that speaks the real protocol, the host's calls on the
item and on its dbusmenu), and Ctrl+Shift+V typed with xdotool on Xvfb.

Most cases run the real tray and shortcut inside tray_shortcut_probe, whose
main window is a set of flags and which prints every event and window
operation; the last ones run the built program with its real window."""

import ctypes
import json
import os
import subprocess
import sys
import threading
import time

try:
    from gi.repository import Gio, GLib
except ImportError:
    # python3-gi belongs to the system's Python; another python3 earlier on
    # PATH (a version manager's) lacks it.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", "-u", *sys.argv])
    raise

import desktop

PROBE = os.path.join(desktop.BUILD_DIR, "shell", "tray_shortcut_probe")
WATCHER = os.path.join(os.path.dirname(desktop.__file__), "status_notifier_watcher.py")
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
BRING_UP = [{"window": "show"}, {"window": "unminimize"}, {"window": "set_focus"},
            {"event": "picker-shown", "payload": None}]


class Lines:
    """JSON lines of a child's standard output, collected on a thread."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = []
        self._cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            try:
                line = json.loads(raw)
            except ValueError:
                continue
            with self._cond:
                self.lines.append(line)
                self._cond.notify_all()
        self.proc.stdout.close()

    def wait(self, predicate, timeout=10, message="a line"):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for line in self.lines:
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {message}; lines: {self.lines}")
                self._cond.wait(left)

    def mark(self):
        with self._cond:
            return len(self.lines)

    def since(self, mark):
        with self._cond:
            return list(self.lines[mark:])

    def wait_count(self, mark, count, timeout=10):
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self.lines) - mark < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {count} lines; got {self.lines[mark:]}")
                self._cond.wait(left)
            return list(self.lines[mark:])


def start_watcher(testcase, env=None):
    proc = testcase.processes.start([sys.executable, "-u", WATCHER], env=env or os.environ,
                                    stdout=subprocess.PIPE, text=True)
    lines = Lines(proc)
    lines.wait(lambda l: l.get("ready"), message="the watcher")
    return proc, lines


class Probe:
    def __init__(self, testcase, env):
        self.proc = testcase.processes.start([PROBE], env=env, stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, text=True)
        self.lines = Lines(self.proc)
        testcase.addCleanup(self.close, testcase.processes)
        self.ready = self.lines.wait(lambda l: "ready" in l or "error" in l, message="the probe")

    def close(self, processes):
        processes.stop(self.proc)
        self.proc.stdin.close()

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def state(self):
        mark = self.lines.mark()
        self.send("state")
        return [l for l in self.lines.wait_count(mark, 1) if "state" in l][-1]["state"]

    def set_window(self, visible, focused):
        mark = self.lines.mark()
        self.send(f"window {int(visible)} {int(focused)}")
        self.lines.wait_count(mark, 1)


class Bus:
    def __init__(self):
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, name, path, iface, method, args=None, reply=None):
        result = self.conn.call_sync(name, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                                     Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result is not None else None

    def properties(self, name, path, iface):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                         GLib.Variant("(s)", (iface,)), "(a{sv})")[0]

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (name,)), "(b)")[0]


def split_entry(entry):
    index = entry.index("/")
    return entry[:index], entry[index:]


class Tray:
    """The registered item of a probe or of the program, seen from the host."""

    def __init__(self, bus, entry):
        self.bus = bus
        self.name, self.path = split_entry(entry)

    def props(self):
        return self.bus.properties(self.name, self.path, ITEM_IFACE)

    def call(self, method, signature, *args):
        self.bus.call(self.name, self.path, ITEM_IFACE, method, GLib.Variant(signature, args))

    def layout(self):
        menu = self.props()["Menu"]
        revision, (root_id, root_props, children) = self.bus.call(
            self.name, menu, MENU_IFACE, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(child[0], child[1]) for child in children]

    def entry_id(self, label):
        for item_id, props in self.layout():
            if props.get("label") == label:
                return item_id
        raise AssertionError(f"no menu entry {label!r} in {self.layout()}")

    def click(self, label):
        item_id = self.entry_id(label)
        menu = self.props()["Menu"]
        self.bus.call(self.name, menu, MENU_IFACE, "Event",
                      GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


class TrayOnTheBus(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.bus = Bus()
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)

    def registered_tray(self, watcher_lines):
        line = watcher_lines.wait(lambda l: "registered" in l, message="the item's registration")
        return Tray(self.bus, line["registered"])

    def test_item_registers_with_its_properties(self):
        watcher, watcher_lines = start_watcher(self)
        probe = Probe(self, self.env)
        self.assertEqual(probe.ready, {"ready": True, "tray": True, "shortcut": False})
        tray = self.registered_tray(watcher_lines)
        self.assertTrue(tray.name.startswith(f"org.kde.StatusNotifierItem-{probe.proc.pid}-"), tray.name)
        self.assertEqual(tray.path, "/StatusNotifierItem")
        props = tray.props()
        self.assertEqual(props["Id"], "quillane-tray")
        self.assertEqual(props["Title"], "Quillane")
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertEqual(props["Status"], "Active")
        self.assertIs(props["ItemIsMenu"], False)
        self.assertEqual(props["Menu"], "/MenuBar")
        icon_name, icon_pixmaps, title, description = props["ToolTip"]
        self.assertEqual(title, "Quillane — Cross-App Clipboard Sync")
        pixmaps = props["IconPixmap"]
        self.assertEqual(len(pixmaps), 1)
        width, height, argb = pixmaps[0]
        self.assertEqual((width, height, len(argb)), (32, 32, 32 * 32 * 4))
        # The application icon's pixels, as ARGB in network byte order.
        rgba = subprocess.run([desktop.CONVERT, os.path.join(desktop.SOURCE_DIR, "icons", "32x32.png"),
                               "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
        expected = bytearray()
        for i in range(0, len(rgba), 4):
            expected += bytes([rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]])
        self.assertEqual(bytes(argb), bytes(expected))
        self.assertEqual(self.bus.properties("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                             "org.kde.StatusNotifierWatcher")["RegisteredStatusNotifierItems"],
                         [tray.name + tray.path])

    def test_activate_toggles_and_other_gestures_do_not(self):
        watcher, watcher_lines = start_watcher(self)
        probe = Probe(self, self.env)
        tray = self.registered_tray(watcher_lines)
        # The window starts visible and focused: a left click hides it.
        mark = probe.lines.mark()
        tray.call("Activate", "(ii)", 10, 10)
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"window": "hide"}])
        mark = probe.lines.mark()
        tray.call("Activate", "(ii)", 10, 10)
        self.assertEqual(probe.lines.wait_count(mark, 4), BRING_UP)
        # A right click (the menu gesture), a middle click and scrolling leave
        # the window alone.
        mark = probe.lines.mark()
        tray.call("ContextMenu", "(ii)", 10, 10)
        tray.call("SecondaryActivate", "(ii)", 10, 10)
        tray.call("Scroll", "(is)", 120, "vertical")
        self.assertEqual(probe.state(), {"visible": True, "focused": True})
        self.assertEqual([l for l in probe.lines.since(mark) if "state" not in l], [])

    def test_menu_entries_and_their_actions(self):
        watcher, watcher_lines = start_watcher(self)
        probe = Probe(self, self.env)
        tray = self.registered_tray(watcher_lines)
        layout = tray.layout()
        labels = [props.get("label") for _, props in layout]
        self.assertEqual(labels, ["Open Quillane", "Pause Capture", "Open Web Dashboard", None, "Quit Quillane"])
        self.assertEqual(layout[3][1].get("type"), "separator")
        for _, props in layout:
            self.assertNotEqual(props.get("enabled"), False)
            self.assertNotIn("shortcut", props)

        def pause_label():
            return tray.layout()[1][1]["label"]

        mark = probe.lines.mark()
        tray.click("Pause Capture")
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"event": "capture-paused-changed", "payload": True}])
        desktop.wait_until(lambda: pause_label() == "Resume Capture", message="relabelled Resume Capture")
        # The page's "set_capture_paused" relabels the same entry.
        mark = probe.lines.mark()
        probe.send("pause false")
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"event": "capture-paused-changed", "payload": False}])
        desktop.wait_until(lambda: pause_label() == "Pause Capture", message="relabelled Pause Capture")
        mark = probe.lines.mark()
        probe.send("pause true")
        probe.lines.wait_count(mark, 1)
        desktop.wait_until(lambda: pause_label() == "Resume Capture", message="relabelled by the command")
        # Choosing it now resumes.
        mark = probe.lines.mark()
        tray.click("Resume Capture")
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"event": "capture-paused-changed", "payload": False}])
        desktop.wait_until(lambda: pause_label() == "Pause Capture", message="relabelled after resuming")

        mark = probe.lines.mark()
        tray.click("Open Web Dashboard")
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"event": "open-dashboard-requested", "payload": None}])

        mark = probe.lines.mark()
        tray.click("Open Quillane")  # visible and focused: hides
        self.assertEqual(probe.lines.wait_count(mark, 1), [{"window": "hide"}])

        tray.click("Quit Quillane")
        probe.lines.wait(lambda l: l == {"exit": 0}, message="the exit request")
        self.assertEqual(probe.proc.wait(10), 0)

    def test_without_a_watcher_it_starts_and_registers_when_one_appears(self):
        probe = Probe(self, self.env)
        self.assertEqual(probe.ready, {"ready": True, "tray": True, "shortcut": False})
        watcher, watcher_lines = start_watcher(self)
        tray = self.registered_tray(watcher_lines)
        self.assertEqual(tray.props()["Id"], "quillane-tray")
        # A tray host that restarts gets the item again.
        self.processes.stop(watcher)
        desktop.wait_until(lambda: not self.bus.has_owner("org.kde.StatusNotifierWatcher"), message="watcher gone")
        watcher, watcher_lines = start_watcher(self)
        self.assertEqual(self.registered_tray(watcher_lines).name, tray.name)
        self.assertIsNone(probe.proc.poll())

    def test_without_a_session_bus_it_runs_without_a_tray(self):
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.tmp, "no-bus"))
        probe = Probe(self, env)
        self.assertEqual(probe.ready, {"ready": True, "tray": False, "shortcut": False})
        probe.send("pause true")
        probe.lines.wait(lambda l: l == {"event": "capture-paused-changed", "payload": True}, message="the event")
        self.assertIsNone(probe.proc.poll())


class XkbState(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte), ("base_group", ctypes.c_ushort),
                ("latched_group", ctypes.c_ushort), ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte), ("compat_state", ctypes.c_ubyte),
                ("grab_mods", ctypes.c_ubyte), ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
                ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort)]


class LockKeys:
    """Turns Num Lock and Caps Lock on through the XTEST extension, the way a
    keyboard does (xdotool's "key Num_Lock" does not change the lock state)."""

    LOCK_MASK, MOD2_MASK = 0x02, 0x10

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(XkbState)]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def tap(self, keysym):
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(keysym.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)

    def locked(self):
        state = XkbState()
        self.x.XkbGetState(self.display, 0x100, ctypes.byref(state))  # XkbUseCoreKbd
        return state.locked_mods


class ShortcutOnX11(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)

    def press(self, probe, expected):
        mark = probe.lines.mark()
        self.x.run(["xdotool", "key", "ctrl+shift+v"], check=True)
        got = probe.lines.wait_count(mark, len(expected))
        self.assertEqual(got, expected)
        return mark

    def test_press_toggles_with_and_without_lock_keys(self):
        probe = Probe(self, self.x.env)
        self.assertEqual(probe.ready, {"ready": True, "tray": True, "shortcut": True})
        probe.set_window(False, False)
        locks = LockKeys(self.x.display)
        self.addCleanup(locks.close)
        # Num Lock alone, then Caps Lock added to it.
        for lock_key, mask in [(None, 0), ("Num_Lock", LockKeys.MOD2_MASK),
                               ("Caps_Lock", LockKeys.MOD2_MASK | LockKeys.LOCK_MASK)]:
            with self.subTest(lock=lock_key):
                if lock_key:
                    locks.tap(lock_key)
                    desktop.wait_until(lambda: locks.locked() == mask, message=lock_key + " on")
                # Hidden: a press shows, focuses and announces; the release
                # does nothing, so the next press hides.
                self.press(probe, BRING_UP)
                self.press(probe, [{"window": "hide"}])
                # Visible but another application has the focus: brought to
                # the front, not hidden.
                self.press(probe, BRING_UP)
                probe.set_window(True, False)
                self.press(probe, BRING_UP)
                self.press(probe, [{"window": "hide"}])
                self.assertEqual(probe.state(), {"visible": False, "focused": False})
        # Caps Lock alone.
        locks.tap("Num_Lock")
        desktop.wait_until(lambda: locks.locked() == LockKeys.LOCK_MASK, message="only Caps Lock on")
        self.press(probe, BRING_UP)

    def test_other_keys_do_not_toggle(self):
        probe = Probe(self, self.x.env)
        mark = probe.lines.mark()
        for keys in ["ctrl+v", "shift+v", "ctrl+shift+alt+v", "ctrl+shift+b"]:
            self.x.run(["xdotool", "key", keys], check=True)
        self.press(probe, [{"window": "hide"}])  # the first line after them is the real press
        self.assertEqual(probe.lines.since(mark), [{"window": "hide"}])

    def test_a_taken_combination_or_no_display_is_ignored(self):
        holder = Probe(self, self.x.env)
        self.assertTrue(holder.ready["shortcut"])
        second = Probe(self, self.x.env)
        self.assertEqual(second.ready, {"ready": True, "tray": True, "shortcut": False})
        # The holder still gets the presses; the second program runs on.
        self.press(holder, [{"window": "hide"}])
        self.assertEqual(second.state(), {"visible": True, "focused": True})
        self.assertIsNone(second.proc.poll())
        env = dict(self.x.env)
        env.pop("DISPLAY")
        headless = Probe(self, env)
        self.assertEqual(headless.ready, {"ready": True, "tray": True, "shortcut": False})


class ProgramWindow(desktop.DesktopTestCase):
    """The built program: its real window under openbox, its real tray."""

    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)
        self.bus = Bus()

    def start_program(self):
        program = desktop.Program(self.processes, self.x.env)
        window = desktop.wait_until(lambda: self.x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=20, message="the main window")[0]
        desktop.wait_until(lambda: self.x.active_window() == window, message="focus at start")
        # Started means the page is up: until then the UI thread is busy and
        # the window's own view of its focus may lag behind the X server's.
        shot = os.path.join(self.tmp, "page.png")
        desktop.wait_until(lambda: self.page_rendered(window, shot), timeout=20, interval=0.3,
                           message="the page rendered")
        return program, window

    def page_rendered(self, window, path):
        self.x.run(["import", "-window", str(window), path], timeout=20, check=True)
        out = self.x.run([desktop.CONVERT, path, "-format", "%k", "info:"]).stdout.strip()
        return out.isdigit() and int(out) > 8

    def press(self):
        self.x.run(["xdotool", "key", "ctrl+shift+v"], check=True)

    def wait_hidden(self, window, message):
        desktop.wait_until(lambda: not self.x.is_viewable(window), message=message)

    def wait_in_front(self, window, message):
        desktop.wait_until(lambda: self.x.is_viewable(window) and self.x.active_window() == window,
                           message=message)

    def test_shortcut_hides_shows_and_raises_the_window(self):
        program, window = self.start_program()
        self.press()
        self.wait_hidden(window, "hidden by the shortcut")
        self.press()
        self.wait_in_front(window, "shown and focused by the shortcut")
        # Another application takes the focus: the shortcut brings the window
        # to the front instead of hiding it.
        other = self.processes.start(["xmessage", "-title", "other-app", "another application"], env=self.x.env)
        other_window = desktop.wait_until(lambda: self.x.find_windows(name="other-app", only_visible=True),
                                          message="the other window")[-1]
        self.x.run(["xdotool", "windowactivate", "--sync", str(other_window)])
        desktop.wait_until(lambda: self.x.active_window() != window, message="focus elsewhere")
        self.press()
        self.wait_in_front(window, "brought to the front")
        # Minimized: restored and focused.
        self.x.run(["xdotool", "windowminimize", "--sync", str(window)])
        desktop.wait_until(lambda: not self.x.is_viewable(window) and self.x.active_window() != window,
                           message="minimized")
        self.press()
        self.wait_in_front(window, "restored from minimized")
        # With Num Lock on.
        locks = LockKeys(self.x.display)
        self.addCleanup(locks.close)
        locks.tap("Num_Lock")
        desktop.wait_until(lambda: locks.locked() == LockKeys.MOD2_MASK, message="Num Lock on")
        self.press()
        self.wait_hidden(window, "hidden with Num Lock on")
        self.press()
        self.wait_in_front(window, "shown with Num Lock on")
        self.assertIsNone(program.proc.poll())

    def test_tray_toggles_and_quits_while_hidden(self):
        watcher, watcher_lines = start_watcher(self, self.x.env)
        program, window = self.start_program()
        entry = watcher_lines.wait(lambda l: "registered" in l, timeout=20, message="the program's tray item")
        tray = Tray(self.bus, entry["registered"])
        self.assertEqual(tray.props()["Id"], "quillane-tray")
        self.assertEqual([props.get("label") for _, props in tray.layout()],
                         ["Open Quillane", "Pause Capture", "Open Web Dashboard", None, "Quit Quillane"])
        tray.call("Activate", "(ii)", 5, 5)
        self.wait_hidden(window, "hidden by a left click")
        tray.call("Activate", "(ii)", 5, 5)
        self.wait_in_front(window, "shown by a left click")
        tray.call("ContextMenu", "(ii)", 5, 5)
        tray.click("Pause Capture")
        desktop.wait_until(lambda: tray.layout()[1][1]["label"] == "Resume Capture", message="relabelled")
        tray.click("Open Quillane")
        self.wait_hidden(window, "hidden from the menu")
        tray.click("Quit Quillane")
        self.assertEqual(program.proc.wait(15), 0)

    def test_starts_without_a_tray_host(self):
        program, window = self.start_program()
        self.assertFalse(self.bus.has_owner("org.kde.StatusNotifierWatcher"))
        self.press()
        self.wait_hidden(window, "hidden by the shortcut without a tray host")
        self.press()
        self.wait_in_front(window, "shown by the shortcut without a tray host")
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    desktop.main()
