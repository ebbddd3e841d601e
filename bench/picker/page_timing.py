#!/usr/bin/env python3
"""The page's own share of the picker's speed, measured inside the real
webview with 250 clips: the first render, search keystrokes and ArrowDown
(see webview/bench.tsx). Run inside tests/support/isolated-session
(bench/picker/run.sh page does).

    page_timing.py [SOURCE_TREE ...]

With several source trees (checkouts, each with its build folder in
build/), each round runs each tree's page in turn (ROUNDS rounds, 1 by
default), so a machine getting busier or quieter weighs on each alike."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "1"))


def main():
    trees = [os.path.abspath(t) for t in sys.argv[1:]]
    processes = desktop.Processes()
    status = 0
    try:
        x = desktop.XServer(processes, window_manager=False)
        for round_ in range(ROUNDS):
            for tree in trees or [None]:
                if tree:
                    script = os.path.join(tree, "bench", "picker", "webview_bench.mjs")
                    build = os.path.join(tree, "build")
                    print(f"== round {round_ + 1}: {tree}", flush=True)
                else:
                    script = os.path.join(os.path.dirname(__file__), "webview_bench.mjs")
                    build = desktop.BUILD_DIR
                result = subprocess.run(["node", script, build], env=x.env, timeout=400)
                status = status or result.returncode
        sys.exit(status)
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
