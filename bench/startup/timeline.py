#!/usr/bin/env python3
"""Where the time from exec to the page's first render goes.

The program is started under `perf record`, which samples it and every
process it starts (the webview's network and web processes) on the
monotonic clock, while the screen is sampled as startup.py samples it. Each
start then prints, from the program's exec on:

- when each process was started, mapped the code of a large library (one
  of BIG_LIBRARY_MB, 5 unless told, or more), the window mapped and the page
  painted;
- per process and per slice of SLICE ms (10 unless told), how busy it was
  and in which libraries, grouped into kinds (loading libraries, the GL
  stack, GTK, fonts, JavaScript, the engine, the kernel); a library that
  is being loaded counts as loading, whatever it is;
- per process, the CPU time of each kind before the first render.

The sampling slows every process (each moment here comes a quarter or so
later than startup.py finds it without perf): this says where the time
goes, startup.py says how much it is. Needs perf and the right to sample (root, or
kernel.perf_event_paranoid at most 1). Run inside
tests/support/isolated-session (bench/startup/run.sh timeline does); RUNS
starts (3 unless told), HISTORY clips stored (250 unless told).
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import SHOWN_SAMPLES, Screen, desktop, seed, watch_first_paint  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
SLICE = float(os.environ.get("SLICE", "10"))
FREQUENCY = int(os.environ.get("FREQUENCY", "2000"))

# Which kind of work a library does, by the start of its file name.
KINDS = [
    ("loading libraries", ("ld-linux",)),
    ("GL stack", ("libLLVM", "swrast_dri", "libgallium", "libGLX", "libEGL", "libGL", "libglapi", "libgbm",
                  "libdrm", "libexpat")),
    ("GTK", ("libgtk", "libgdk", "libatk", "libatspi", "libepoxy")),
    ("fonts and text", ("libfontconfig", "libfreetype", "libharfbuzz", "libicu", "libpango")),
    ("JavaScript", ("libjavascriptcoregtk", "perf-", "[JIT]")),
    ("engine", ("libwebkit2gtk",)),
    ("drawing", ("libcairo", "libpixman", "libskia")),
    ("kernel", ("[kernel",)),
]

BIG_LIBRARY_MB = float(os.environ.get("BIG_LIBRARY_MB", "5"))

SAMPLE = re.compile(r"\s*(?P<comm>\S.*?)\s+(?P<pid>\d+)/(?P<tid>\d+)\s+(?P<time>\d+\.\d+):\s+(?P<rest>.*)")


def kind_of(dso):
    for kind, starts in KINDS:
        if dso.startswith(starts):
            return kind
    return "other"


def process_name(comm):
    for name in ("WebKitNetworkProcess", "WebKitWebProcess"):
        if comm.startswith(name[:15]):
            return name.replace("WebKit", "").replace("Process", " process").lower()
    return "shell"


# An executable mapping of a file: "[0xADDR(0xSIZE) @ ...]: r-xp /path".
CODE_MAPPING = re.compile(r"\[0x[0-9a-f]+\((?P<size>0x[0-9a-f]+)\) @ [^]]*\]: r-xp (?P<path>/\S+)")


def read_samples(data):
    """Samples as (ms on the monotonic clock, pid, dso), the exec events as
    (ms, pid, name) and the code mappings of large libraries as (ms, pid, file)."""
    out = subprocess.run(["perf", "script", "-i", data, "-F", "comm,pid,tid,time,ip,dso", "--show-task-events",
                          "--show-mmap-events"], capture_output=True, text=True, check=True).stdout
    samples, execs, libraries = [], [], []
    for line in out.splitlines():
        match = SAMPLE.match(line)
        if not match:
            continue
        at = float(match["time"]) * 1000
        rest = match["rest"]
        if "PERF_RECORD_COMM exec" in rest:
            execs.append((at, int(match["pid"]), match["comm"]))
            continue
        if "PERF_RECORD_MMAP" in rest:
            code = CODE_MAPPING.search(rest)
            if code and ".so" in code["path"] and int(code["size"], 16) >= BIG_LIBRARY_MB * 1024 * 1024:
                libraries.append((at, int(match["pid"]), os.path.basename(code["path"])))
            continue
        if "PERF_RECORD" in rest:
            continue
        dso = re.search(r"\(([^)]*)\)\s*$", rest)
        samples.append((at, int(match["pid"]), os.path.basename(dso.group(1)) if dso else "?"))
    return samples, execs, libraries


def one_start(processes, x, screen, program, data):
    seed(x.env, os.path.dirname(program))
    proc = processes.start(["perf", "record", "-q", "-F", str(FREQUENCY), "-k", "CLOCK_MONOTONIC", "-o", data, "--",
                            program], env=x.env)
    mapped, painted = watch_first_paint(screen, time.monotonic())
    time.sleep(0.3)
    # perf writes its file when the program ends: SIGINT to perf alone ends it and the program.
    os.kill(proc.pid, 2)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        processes.stop(proc)
    desktop.wait_until(lambda: screen.sample_counts()[0] < SHOWN_SAMPLES, message="the window gone")
    if painted is None:
        raise RuntimeError("the page never painted")
    return mapped * 1000, painted * 1000


def report(data, mapped, painted):
    samples, execs, libraries = read_samples(data)
    ours = [e for e in execs if e[2].startswith("quillane")]
    if not ours:
        raise RuntimeError("perf saw no exec of the program")
    zero = ours[0][0]
    names = {pid: process_name(comm) for _at, pid, comm in execs}
    events = [(at - zero, f"{names[pid]} started") for at, pid, _comm in execs]
    events += [(at - zero, f"{names[pid]} maps {library}") for at, pid, library in libraries if pid in names]
    events += [(mapped - zero, "window mapped"), (painted - zero, "first render")]
    for at, what in sorted(events):
        print(f"  {at:6.0f} ms  {what}")
    period = 1000 / FREQUENCY
    slices = collections.defaultdict(collections.Counter)
    before = collections.defaultdict(collections.Counter)
    for at, pid, dso in samples:
        if pid not in names or at < zero:
            continue
        t = at - zero
        slices[(int(t // SLICE), names[pid])][kind_of(dso)] += 1
        if t < painted - zero:
            before[names[pid]][kind_of(dso)] += 1
    print(f"  per {SLICE:.0f} ms: process, CPU busy (all its threads, 100% = one core), kinds")
    for (index, name), kinds in sorted(slices.items()):
        if index * SLICE > painted - zero + SLICE:
            break
        busy = sum(kinds.values()) * period / SLICE * 100
        top = ", ".join(f"{kind} {n * period:.0f}" for kind, n in kinds.most_common(3))
        print(f"  {index * SLICE:6.0f} {name:16} {busy:4.0f}%  {top}")
    print("  CPU ms before the first render:")
    for name, kinds in sorted(before.items()):
        total = sum(kinds.values()) * period
        parts = ", ".join(f"{kind} {n * period:.0f}" for kind, n in kinds.most_common())
        print(f"    {name}: {total:.0f} ({parts})")


def main():
    if not shutil.which("perf"):
        sys.exit("timeline.py needs perf (Debian: linux-perf)")
    processes = desktop.Processes()
    folder = tempfile.mkdtemp(prefix="quillane-timeline-")
    try:
        x = desktop.XServer(processes, window_manager=False)
        screen = Screen(x.display)
        program = os.path.join(desktop.BUILD_DIR, "quillane-desktop")
        # A first start brings up what the session starts once (the accessibility bus).
        one_start(processes, x, screen, program, os.path.join(folder, "warm.data"))
        for run in range(RUNS):
            data = os.path.join(folder, f"start{run}.data")
            mapped, painted = one_start(processes, x, screen, program, data)
            print(f"start {run + 1}:", flush=True)
            report(data, mapped, painted)
    finally:
        processes.stop_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
