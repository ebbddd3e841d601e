"""The command and event bridge, the content security policy and the
navigation rules, checked inside the real webview with a page of checks."""

import os
import subprocess

import desktop
import fake_browser

HARNESS = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
PAGE = os.path.join(desktop.SOURCE_DIR, "tests", "system", "pages", "bridge")


class BridgeInWebview(desktop.DesktopTestCase):
    def test_bridge_policy_and_navigation(self):
        x = desktop.XServer(self.processes, window_manager=False)
        log = os.path.join(self.tmp, "opened.txt")
        fake_browser.install(os.environ, log)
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


if __name__ == "__main__":
    desktop.main()
