"""The command and event bridge, the content security policy and the
navigation rules, checked inside the real webview with a page of checks."""

import os
import subprocess

import desktop
import fake_browser

HARNESS = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
PAGE = os.path.join(desktop.SOURCE_DIR, "tests", "system", "pages", "bridge")
WEBVIEW_ONLY = ("GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "__EGL_VENDOR_LIBRARY_FILENAMES", "LD_PRELOAD")


class BridgeInWebview(desktop.DesktopTestCase):
    def test_bridge_policy_and_navigation(self):
        x = desktop.XServer(self.processes, window_manager=False)
        log = os.path.join(self.tmp, "opened.txt")
        seen = os.path.join(self.tmp, "environment.txt")
        # The browser also writes down the variables the webview's process set
        # for itself, which a program started for the user must not inherit.
        fake_browser.register_default_handler(
            os.environ, "quillane-test-browser", "Test Browser",
            f"env | grep -E '^({'|'.join(WEBVIEW_ONLY)})=' >> '{seen}'\nprintf '%s\\n' \"$1\" >> '{log}'\n",
            ("http", "https", "mailto"))
        result = subprocess.run([HARNESS, PAGE, "60"], env=x.env, capture_output=True, text=True, timeout=90)
        lines = [l for l in result.stdout.splitlines() if ": " in l]
        failures = [l for l in lines if not l.endswith(": ok")]
        self.assertEqual(failures, [], result.stdout + result.stderr[-2000:])
        self.assertGreaterEqual(len(lines), 18, result.stdout)
        self.assertEqual(result.returncode, 0)
        # The link with target "_blank" went to the default browser; the
        # refused navigation and window.open did not.
        urls = desktop.wait_until(lambda: fake_browser.opened(log), timeout=10, message="browser launch")
        self.assertEqual(urls, ["https://quillane.app/dashboard"])
        self.assertEqual(open(seen).read() if os.path.exists(seen) else "", "")


if __name__ == "__main__":
    desktop.main()
