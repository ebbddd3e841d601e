#!/usr/bin/env python3
"""Where the memory of the program lies with a history of 250 short text
clips stored: per process (the shell, the web process, the network process),
PSS and private memory, and the mappings that hold the most (a library by
file name, the heap, anonymous memory, the JavaScript heap's reservations).

VARIANTS measures the same build with extra environment variables, to weigh
a setting before building it in: "name:VAR=value,VAR=value;name2:VAR=value"
(the variant "plain" with none is always measured first). Every run measures
each variant (and each build of BUILDS, as in text_clips.py) alternately in
the same X server. TOP sets how many mappings are listed per process (from
the first run of each variant), RUNS the runs, SETTLE_S the pause before each
reading. Prints each reading and the medians.

Run inside tests/support/isolated-session (bench/memory/run.sh mappings does).
"""

import collections
import os
import statistics
import sys
import time

here = os.path.dirname(__file__)
sys.path.insert(0, here)
import text_clips  # noqa: E402
from text_clips import HISTORY, Session, builds, desktop, descendants, start, stored_text_clips  # noqa: E402
from text_clips import CONFIG_KEY, activate, history_values, seed_storage, start_source_window  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
TOP = int(os.environ.get("TOP", "12"))
SETTLE_S = text_clips.SETTLE_S


def variants():
    out = [("plain", {})]
    for item in filter(None, (v.strip() for v in os.environ.get("VARIANTS", "").split(";"))):
        name, _, assignments = item.partition(":")
        values = dict(a.split("=", 1) for a in assignments.split(",") if "=" in a)
        out.append((name.strip(), values))
    return out


def mapping_name(header):
    parts = header.split(None, 5)
    path = parts[5].strip() if len(parts) > 5 else ""
    if not path:
        return "[anonymous]"
    if path.startswith("/memfd:") or path.startswith("/dev/shm"):
        return "[shared memory]"
    return os.path.basename(path) if path.startswith("/") else path


def mappings_kib(pid):
    """PSS and private KiB per mapping name in /proc/<pid>/smaps."""
    pss, private = collections.Counter(), collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                name = mapping_name(line)
            elif head == "Pss:":
                pss[name] += int(line.split()[1])
            elif head in ("Private_Clean:", "Private_Dirty:"):
                private[name] += int(line.split()[1])
    return pss, private


def reading(proc):
    """{process name: (PSS KiB, private KiB, mappings PSS, mappings private)}."""
    out = {}
    for pid in descendants(proc.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            pss, private = mappings_kib(pid)
        except OSError:
            continue
        if sum(pss.values()):
            key = comm if comm not in out else f"{comm}.{pid}"
            out[key] = (sum(pss.values()), sum(private.values()), pss, private)
    return out


def main():
    processes = desktop.Processes()
    totals = collections.defaultdict(list)
    per_process = collections.defaultdict(lambda: collections.defaultdict(list))
    try:
        x = desktop.XServer(processes)
        source = start_source_window(type("Bench", (), {"processes": processes})(), x)
        for run in range(1, RUNS + 1):
            for build, program in builds():
                for variant, extra in variants():
                    label = f"{build}/{variant}" if len(builds()) > 1 else variant
                    activate(x, source)
                    session = Session(x)
                    session.env.update(extra)
                    seed_storage(session.env, {CONFIG_KEY: {"theme": "light"},
                                               **history_values(stored_text_clips(HISTORY),
                                                                os.path.dirname(program))})
                    proc = start(processes, x, program, session.env)
                    time.sleep(SETTLE_S)
                    found = reading(proc)
                    processes.stop(proc)
                    session.close()
                    total = sum(p for p, _, _, _ in found.values()) / 1024
                    totals[label].append(total)
                    parts = ", ".join(f"{n} {p / 1024:.1f}/{v / 1024:.1f}" for n, (p, v, _, _) in found.items())
                    print(f"{label} run {run}: {total:.1f} MB PSS with {HISTORY} clips ({parts})", flush=True)
                    for name, (p, _, _, _) in found.items():
                        per_process[label][name.split(".")[0]].append(p / 1024)
                    if run == 1:
                        for name, (p, v, pss, private) in found.items():
                            top = ", ".join(f"{m} {k / 1024:.1f}/{private[m] / 1024:.1f}"
                                            for m, k in pss.most_common(TOP))
                            print(f"  {name} {p / 1024:.1f} MB PSS/private; most: {top}", flush=True)
    finally:
        processes.stop_all()
    print("medians (MB PSS, all processes, then each):")
    for label, values in totals.items():
        each = ", ".join(f"{n} {statistics.median(v):.1f}" for n, v in per_process[label].items())
        print(f"  {label}: {statistics.median(values):.1f} ({each})")


if __name__ == "__main__":
    main()
