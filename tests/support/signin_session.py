"""The program built for the stand-in service, with its controls on the
accessibility bus, and for a browser sign-in headless Chromium as the
session's default browser (one per suite). Controls are found and pressed
the way assistive technology does; text is typed with xdotool."""

import json
import os

import accessible
import chromium_browser
import desktop
import standin
from test_picker import read_storage

SESSION_KEY = "quillane_desktop_session_v1"


def stored_session(env):
    raw = read_storage(env).get(SESSION_KEY)
    return json.loads(raw) if raw else None


class StandInDesktop(desktop.DesktopTestCase):
    """The stand-in build of the program against a stand-in service of its own."""

    uses_browser = False

    @classmethod
    def setUpClass(cls):
        cls.browser = None
        if cls.uses_browser:
            cls.browser_processes = desktop.Processes()
            cls.browser = chromium_browser.HeadlessChromium(cls.browser_processes, dict(os.environ))

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser_processes.stop_all()
            cls.browser.cleanup()

    def setUp(self):
        super().setUp()
        self.x = desktop.XServer(self.processes)
        self.service = standin.StandIn(self.processes, os.path.join(self.tmp, "service.db"))
        if self.browser:
            self.opened_log = os.path.join(self.tmp, "opened.log")
            self.browser.install_as_default(self.x.env, self.opened_log)
            self.addCleanup(self.browser.close_tabs)
        accessible.start_bus(self.processes, self.x.env)

    def start(self, env=None):
        env = accessible.accessible_env(env or self.x.env)
        self.program = self.processes.start([standin.STANDIN_PROGRAM], env=env)
        self.page = accessible.Page()
        self.page.find("push button", "Account & Settings", timeout=30)

    def type(self, text):
        self.x.run(["xdotool", "type", "--delay", "15", text], check=True)

    def fill(self, role, name, text):
        self.page.focus(role, name)
        self.x.key("ctrl+a")
        self.type(text)

    def open_settings(self):
        self.page.press("push button", "Account & Settings")
        self.page.wait_for_text("Account & Desktop Sync")
