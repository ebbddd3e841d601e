"""The page logic's case tables (secret screening, transforms, language
guesses, value recognition, snip sanitising, vault cryptography), run inside
the real webview: regular expressions, case mapping, locale-aware comparison,
JSON, Base64, date formatting and the Web Cryptography API must behave there
as they do under the unit-test runner.

The test page is built from web/tests/webview with the page's own Vite into a
temporary folder, then loaded by the webview harness under Xvfb."""

import os
import subprocess

import desktop

HARNESS = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
WEB_DIR = os.path.join(desktop.SOURCE_DIR, "web")


def build_page(out_dir, bench=False):
    env = dict(os.environ, QUILLANE_LOGIC_HARNESS_OUT=out_dir)
    if bench:
        env["VITE_LOGIC_BENCH"] = "1"
    result = subprocess.run(
        ["npx", "--no-install", "vite", "build", "--config", "vite.harness.config.ts", "--logLevel", "warn"],
        cwd=WEB_DIR, env=env, capture_output=True, text=True, timeout=180)
    if result.returncode != 0:
        raise AssertionError(f"building the test page failed:\n{result.stdout[-2000:]}{result.stderr[-2000:]}")


class LogicInWebview(desktop.DesktopTestCase):
    def test_case_tables_pass_in_the_webview(self):
        page = os.path.join(self.tmp, "page")
        build_page(page)
        x = desktop.XServer(self.processes, window_manager=False)
        # Locale-aware line sorting follows the session's locale; the tables
        # expect an English one (a bare C locale sorts capitals first).
        env = dict(x.env, LANG="en_US.UTF-8", LANGUAGE="en_US")
        env.pop("LC_ALL", None)
        result = subprocess.run([HARNESS, page, "120"], env=env, capture_output=True, text=True, timeout=180)
        lines = [l for l in result.stdout.splitlines() if ": " in l]
        cases = [l for l in lines if not l.startswith("summary: ")]
        failures = [l for l in cases if not l.endswith(": ok")]
        self.assertEqual(failures, [], result.stdout[-4000:] + result.stderr[-2000:])
        # Every table reported, and a healthy number of cases ran.
        for table in ("secrets", "transforms", "languages", "values", "snips", "vault"):
            self.assertTrue(any(l.startswith(table + " / ") for l in cases), f"no {table} cases in\n{result.stdout[-2000:]}")
        self.assertGreater(len(cases), 400, result.stdout[-2000:])
        self.assertIn(f"summary: {len(cases)} cases, 0 failed", result.stdout)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])


if __name__ == "__main__":
    desktop.main()
