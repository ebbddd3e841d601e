#!/usr/bin/env python3
"""Speed of the page logic inside the real webview (WebKitGTK's JavaScript
engine): the harness page built in benchmark mode, loaded by the webview
harness under Xvfb. Prints the figures the page reports.

Usage (from the repository, after building the harness into a build folder):
    QUILLANE_BUILD_DIR=build-<you> tests/support/isolated-session \\
        python3 bench/logic/logic_speed_webview.py
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
os.environ.setdefault("QUILLANE_SOURCE_DIR", SOURCE_DIR)

import desktop  # noqa: E402


def run_in_webview(mode="1", timeout=120):
    """Builds the harness page in benchmark `mode` and prints what it reports from the webview."""
    harness = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
    processes = desktop.Processes()
    with tempfile.TemporaryDirectory(prefix="quillane-logic-bench-") as out:
        env = dict(os.environ, QUILLANE_LOGIC_HARNESS_OUT=out, VITE_LOGIC_BENCH=mode)
        subprocess.run(["npx", "--no-install", "vite", "build", "--config", "vite.harness.config.ts", "--logLevel", "warn"],
                       cwd=os.path.join(SOURCE_DIR, "web"), env=env, check=True)
        try:
            x = desktop.XServer(processes, window_manager=False)
            env = dict(x.env, LANG="en_US.UTF-8")
            result = subprocess.run([harness, out, str(timeout)], env=env, capture_output=True, text=True,
                                    timeout=timeout + 60)
        finally:
            processes.stop_all()
    for line in result.stdout.splitlines():
        print(line.removeprefix("bench "))
    if result.returncode != 0:
        print(result.stderr[-2000:], file=sys.stderr)
    return result.returncode


def main():
    return run_in_webview()


if __name__ == "__main__":
    sys.exit(main())
