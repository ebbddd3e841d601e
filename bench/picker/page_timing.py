#!/usr/bin/env python3
"""The page's own share of the picker's speed, measured inside the real
webview with 250 clips: the first render, search keystrokes and ArrowDown
(see webview/bench.tsx). Run inside tests/support/isolated-session
(bench/picker/run.sh page does).

    page_timing.py [SOURCE_TREE ...]

With several source trees (checkouts, each with its build folder in
build/), each round runs each tree's page in turn (ROUNDS rounds, 1 by
default), so a machine getting busier or quieter weighs on each alike.

The page marks the start and end of its timed changes ("cpu mark: start
NAME", "cpu mark: end NAME COUNT"); at each mark the CPU time the webview's
processes have used is read, and the CPU per change is reported per
process, and at the end per tree as the median over the rounds. Unlike the
frame times, CPU time hardly moves with the load of the machine."""

import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from sample_history import desktop  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "1"))


CLOCK_TICK = os.sysconf("SC_CLK_TCK")
# The webview's processes by the start of their command name (as /proc shows it).
PROCESS_NAMES = {"WebKitWebProces": "web", "webview-harness": "UI", "WebKitNetworkP": "network"}


def descendants(root):
    """The processes below `root`: {pid: (command name, parent pid)}."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        parent = int(text[text.rindex(")") + 2:].split()[1])
        table[int(entry)] = (name, parent)
    below, changed = {root}, True
    while changed:
        changed = False
        for pid, (_, parent) in table.items():
            if parent in below and pid not in below:
                below.add(pid)
                changed = True
    return {pid: table[pid] for pid in below if pid in table}


def cpu_ms(root):
    """CPU time (user + system, ms) used so far by each of the webview's processes below `root`."""
    used = {}
    for pid, (name, _) in descendants(root).items():
        label = next((label for prefix, label in PROCESS_NAMES.items() if name.startswith(prefix)), None)
        if not label:
            continue
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        used[label] = used.get(label, 0.0) + (int(fields[11]) + int(fields[12])) * 1000.0 / CLOCK_TICK
    return used


def run_page(script, build, env, figures):
    """Runs one tree's page, passing its report lines on; adds its CPU per change to `figures`."""
    node = subprocess.Popen(["node", script, build], env=env, stdout=subprocess.PIPE, text=True)
    started = {}
    for line in node.stdout:
        print(line, end="", flush=True)
        if not line.startswith("cpu mark: "):
            continue
        words = line.split()
        if words[2] == "start":
            started[words[3]] = cpu_ms(node.pid)
        elif words[2] == "end" and words[3] in started:
            before, after, count = started.pop(words[3]), cpu_ms(node.pid), int(words[4])
            shares = {label: (after.get(label, 0.0) - before.get(label, 0.0)) / count for label in after}
            print(f"CPU per change, {words[3]}: " + ", ".join(f"{label} {value:.2f} ms" for label, value in shares.items()) +
                  f" (over {count}; the clock counts {1000 / CLOCK_TICK:.0f} ms)", flush=True)
            for label, value in shares.items():
                figures.setdefault((words[3], label), []).append(value)
    return node.wait(timeout=400)


def main():
    trees = [os.path.abspath(t) for t in sys.argv[1:]]
    processes = desktop.Processes()
    status = 0
    figures = {}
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
                status = status or run_page(script, build, x.env, figures.setdefault(tree, {}))
        for tree, per_tree in figures.items():
            for (change, label), values in sorted(per_tree.items()):
                print(f"== {tree or 'this build'}: CPU per change, {change}, {label} process: median "
                      f"{statistics.median(values):.2f} ms over {len(values)} runs", flush=True)
        sys.exit(status)
    finally:
        processes.stop_all()


if __name__ == "__main__":
    main()
