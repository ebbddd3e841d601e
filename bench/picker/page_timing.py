#!/usr/bin/env python3
"""The page's own share of the picker's speed, measured inside the real
webview with 250 clips: the first render and one search keystroke (see
webview/bench.tsx). Run inside tests/support/isolated-session
(bench/picker/run.sh page does)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop  # noqa: E402


def main():
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes, window_manager=False)
        script = os.path.join(os.path.dirname(__file__), "webview_bench.mjs")
        result = subprocess.run(["node", script, desktop.BUILD_DIR], env=x.env, timeout=180)
        sys.exit(result.returncode)
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
