"""The page sees the desktop's settings as GTK gives them to the program: the
colour scheme its media query matches, from the first frame and after a
change while it runs, and the desktop's DPI, which scales the page. Checked in
the real webview, whose window's process loads no GL driver: these settings
must reach the engine all the same. The desktop speaks through GTK's settings
file at start and through an XSETTINGS manager (xsettingsd) while running."""

import os
import queue
import shutil
import signal
import subprocess
import threading

import desktop

HARNESS = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
PAGE = os.path.join(desktop.SOURCE_DIR, "tests", "system", "pages", "desktop_settings")


class PageRun:
    """The harness running the page; its report lines arrive on a queue."""

    def __init__(self, testcase, env, changes):
        page = os.path.join(testcase.tmp, "page")
        shutil.rmtree(page, ignore_errors=True)
        shutil.copytree(PAGE, page)
        with open(os.path.join(page, "changes.js"), "w") as f:
            f.write(f"window.wantedChanges = {changes};\n")
        self.proc = testcase.processes.start([HARNESS, page, "60"], env=env, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_report(self, timeout=60):
        """The next line the page reported, or None once the harness ended."""
        return self.lines.get(timeout=timeout)

    def finish(self, testcase):
        testcase.assertIsNone(self.next_report(), "the page reported more than expected")
        testcase.assertEqual(self.proc.wait(timeout=30), 0)
        self.proc.stdout.close()


class DesktopSettingsInWebview(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes, window_manager=False)
        self.gtk_settings = os.path.join(self.x.env["XDG_CONFIG_HOME"], "gtk-3.0")

    def write_settings_file(self, lines):
        shutil.rmtree(self.gtk_settings, ignore_errors=True)
        if lines:
            os.makedirs(self.gtk_settings)
            with open(os.path.join(self.gtk_settings, "settings.ini"), "w") as f:
                f.write("[Settings]\n" + "".join(line + "\n" for line in lines))

    def start_settings_manager(self, settings):
        """Starts xsettingsd with these settings on the display; gives a
        function that replaces them and waits until they are served."""
        config = os.path.join(self.tmp, "xsettingsd.conf")
        log = os.path.join(self.tmp, "xsettingsd.log")

        def write(values):
            with open(config, "w") as f:
                f.write("".join(f"{name} {value}\n" for name, value in values.items()))

        def loaded():
            with open(log) as f:
                return f.read().count("Loaded ")

        write(settings)
        with open(log, "w") as err:
            manager = self.processes.start(["xsettingsd", "--config", config], env=self.x.env, stderr=err)
        desktop.wait_until(lambda: loaded() == 1 and "Took ownership of selection" in open(log).read(),
                           message="xsettingsd's settings on the display")

        def change(values):
            before = loaded()
            write(values)
            manager.send_signal(signal.SIGHUP)
            desktop.wait_until(lambda: loaded() == before + 1, message="xsettingsd reloaded")

        return change

    def start_report(self, settings_lines=()):
        self.write_settings_file(settings_lines)
        run = PageRun(self, self.x.env, 0)
        words = (run.next_report() or "").split()
        run.finish(self)
        self.assertEqual(len(words), 3, words)
        self.assertEqual(words[0], "start")
        return words[1], float(words[2])

    def test_scheme_and_dpi_at_start(self):
        plain_scheme, plain_width = self.start_report()
        self.assertEqual(plain_scheme, "light")
        cases = [
            ("the dark variant asked for", ["gtk-application-prefer-dark-theme=1"], "dark"),
            ("a dark theme", ["gtk-theme-name=Adwaita-dark"], "dark"),
            ("a light theme", ["gtk-theme-name=Adwaita"], "light"),
        ]
        for what, lines, scheme in cases:
            with self.subTest(what):
                got_scheme, width = self.start_report(lines)
                self.assertEqual(got_scheme, scheme)
                self.assertEqual(width, plain_width)
        with self.subTest("a desktop at 144 DPI"):
            # The desktop's DPI (in 1024ths) comes from its settings manager;
            # the page is zoomed by 144 / 96.
            self.start_settings_manager({"Xft/DPI": 144 * 1024})
            got_scheme, width = self.start_report()
            self.assertEqual(got_scheme, "light")
            self.assertAlmostEqual(width / plain_width, 96 / 144, delta=0.01)

    def test_a_change_of_scheme_while_the_page_runs(self):
        self.write_settings_file([])
        change = self.start_settings_manager({"Net/ThemeName": '"Adwaita"'})
        run = PageRun(self, self.x.env, 2)
        self.assertEqual((run.next_report() or "").split()[:2], ["start", "light"])
        for name, scheme in [("Adwaita-dark", "dark"), ("Adwaita", "light")]:
            change({"Net/ThemeName": f'"{name}"'})
            self.assertEqual(run.next_report(), "change " + scheme)
        run.finish(self)

if __name__ == "__main__":
    desktop.main()
