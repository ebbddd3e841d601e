#!/usr/bin/env python3
"""Memory of a text history on the built program, all its processes counted
(the shell, the webview's web and network processes and their helpers),
PSS and private memory from /proc/<pid>/smaps_rollup:

- at start with an empty history;
- after CLIPS short text clips (about 60 bytes each, copied with xclip and
  captured by the program) from that empty start: the growth per clip;
- at start with a full history of 250 short text clips stored;
- after FULL_CLIPS more clips on that full history (the oldest are cut, so
  the list stays at 250): the growth per clip, with the window shown and
  focused as the program comes up;
- then the window hidden with Escape and the user back in another program,
  as when copies are made in everyday use, and HIDDEN_CLIPS more clips: the
  growth per clip with the window hidden.

Each burst's growth is read twice: "right after", SETTLE_S after its last
capture, which catches whatever the page and the webview have not yet given
back (the script's garbage, freed memory its allocator has not yet returned
to the system); and "settled", LATE_S after its last capture, measured from
a start reading taken the same LATE_S after the start (or after the hiding),
which is what the history keeps. LATE_S=0 leaves the settled readings out.

Each reading also gives the processes' own data ("heap"): the private dirty
pages of anonymous mappings, the heap and the stacks, the measure the
webview's own memory-pressure handling goes by. Unlike PSS and private
memory it does not move when other programs map or let go of the same
libraries, so it is the figure to compare for the growth per clip.

PSS depends on how many other programs on the machine map the same library
pages at the moment of reading; run as root, each reading also gives the
program's resident pages counted once ("alone"): the PSS it would have with
nothing else sharing its libraries, steady on a loaded machine; the settled
and hidden growth per clip is given in it too.

BUILDS names one or more build folders ("name=folder" separated by spaces,
build/ by default); with two, every run measures both, alternately, in the
same X server, so a loaded machine weighs on both alike. Prints each run and
the medians. Run inside tests/support/isolated-session (bench/memory/run.sh
text does).
"""

import json
import os
import shutil
import statistics
import struct
import sys
import tempfile
import time

here = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(here, "..", "startup"))
import desktop  # noqa: E402
from startup import descendants  # noqa: E402
from test_picker import CONFIG_KEY, activate, colour_count, history_values, seed_storage, start_source_window, \
    stored_clips  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
CLIPS = int(os.environ.get("CLIPS", "200"))
FULL_CLIPS = int(os.environ.get("FULL_CLIPS", "100"))
HIDDEN_CLIPS = int(os.environ.get("HIDDEN_CLIPS", str(FULL_CLIPS)))
SETTLE_S = float(os.environ.get("SETTLE_S", "8"))
# The full history is also read that many seconds after the start and after
# the last capture: the growth against a start whose loading garbage the
# collector has had time to take back, and what of the captures' memory the
# collector and the allocator take back in that time.
LATE_S = float(os.environ.get("LATE_S", "30"))
HISTORY = 250


def builds():
    spec = os.environ.get("BUILDS") or f"build={os.environ.get('QUILLANE_BUILD_DIR', desktop.BUILD_DIR)}"
    pairs = [item.split("=", 1) for item in spec.split()]
    return [(name, os.path.join(folder, "quillane-desktop")) for name, folder in pairs]


def short_text(n, run, phase):
    """About 60 bytes, different for every copy."""
    return f"Note {phase}{run}-{n:04d}: call back about the invoice before Friday noon."


def stored_text_clips(count):
    now = int(time.time() * 1000)
    clips = []
    for i in range(count):
        content = short_text(i, 0, "seed")
        clips.append({
            "id": f"local_{now - i}_{i:05d}", "user_id": "local", "content": content,
            "content_hash": f"{i:064x}", "clip_type": "text", "source_domain": "app:Terminal",
            "is_pinned": False, "is_secret": False, "use_count": 1, "collection_id": None, "tags": [],
            "metadata": None, "created_at": str(now - i * 60_000), "last_copied_at": str(now - i * 60_000),
        })
    return clips


def memory_kib(pids):
    """(PSS, private) in KiB over `pids`; private is Private_Clean + Private_Dirty."""
    pss = private = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        private += int(line.split()[1])
        except OSError:
            pass
    return pss, private


def heap_kib(pids):
    """Private dirty KiB of the anonymous mappings, the heap and the stacks over `pids`."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps") as f:
                own = False
                for line in f:
                    head = line.split(None, 1)[0]
                    if "-" in head and not head.endswith(":"):
                        parts = line.split(None, 5)
                        path = parts[5].strip() if len(parts) > 5 else ""
                        own = not path or path == "[heap]" or path.startswith("[stack")
                    elif own and head == "Private_Dirty:":
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def resident_frames(pid):
    """The physical frames of the resident pages of `pid`; reading them needs root."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                current = [int(v, 16) // 4096 for v in head.split("-")]
            elif head == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    frames = set()
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for page, last in ranges:
            while page < last:
                count = min(1 << 16, last - page)
                pagemap.seek(page * 8)
                data = pagemap.read(count * 8)
                if data.count(0) != len(data):  # most of a large reservation is absent
                    for (entry,) in struct.iter_unpack("<Q", data):
                        if entry >> 63:
                            frames.add(entry & ((1 << 55) - 1))
                page += count
    return frames


def alone_mb(pids):
    """Every resident page of the program counted once, whoever else maps it: the
    PSS the program would have alone on the machine (an upper bound), unlike PSS
    independent of other programs that share its libraries. None without root."""
    frames = set()
    try:
        for pid in pids:
            try:
                frames |= resident_frames(pid)
            except FileNotFoundError:
                pass
    except PermissionError:
        return None
    frames.discard(0)
    return len(frames) * 4 / 1024 if frames else None


class Session:
    """A fresh home for one start of the program in the shared X server."""

    def __init__(self, x):
        self.root = tempfile.mkdtemp(prefix="quillane-memory-")
        self.env = dict(x.env)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.env[name] = os.path.join(self.root, name.lower())
            os.makedirs(self.env[name])

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def measure(proc):
    """(PSS MB, private MB, per-process text, alone MB or None, heap MB) over the program's processes;
    each process is given as PSS/private/heap MB."""
    pids = descendants(proc.pid)
    pss, private = memory_kib(pids)
    parts = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        p, v = memory_kib([pid])
        if p:
            parts.append(f"{name} {p / 1024:.1f}/{v / 1024:.1f}/{heap_kib([pid]) / 1024:.1f}")
    return pss / 1024, private / 1024, ", ".join(parts), alone_mb(pids), heap_kib(pids) / 1024


def alone_text(alone):
    return f"{alone:.1f} MB alone" if alone is not None else "alone not measured (needs root)"


def start(processes, x, program, env, with_window=False):
    proc = processes.start([program], env=env, stdout=desktop.subprocess.DEVNULL, stderr=desktop.subprocess.DEVNULL)
    window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                timeout=30, message="the main window")[0]
    desktop.wait_until(lambda: colour_count(x, window) > 8, timeout=30, message="the page rendered")
    return (proc, window) if with_window else proc


def hide_window(x, window, source):
    """Escape hides the picker to the tray; the user goes on in the other program."""
    def hidden():
        if x.is_viewable(window):
            x.run(["xdotool", "windowactivate", "--sync", str(window)], timeout=10)
            x.key("Escape")
            time.sleep(0.3)
        return not x.is_viewable(window)
    desktop.wait_until(hidden, timeout=20, interval=0.2, message="the window hidden")
    activate(x, source)


def growth(after, before, stored):
    """KB per clip of PSS, private, heap and alone (None without root) between two readings."""
    pss, private, heap = [(after[i] - before[i]) * 1024 / max(1, stored) for i in (0, 1, 4)]
    alone = (after[3] - before[3]) * 1024 / max(1, stored) if after[3] is not None and before[3] is not None else None
    return pss, private, heap, alone


def alone_growth_text(alone):
    return f", {alone:.1f} KB alone" if alone is not None else ""


def hidden_burst(processes, x, session, proc, window, source, name, run):
    """HIDDEN_CLIPS captures with the window hidden, on the full history: the growth per clip right after
    (SETTLE_S) and, with LATE_S, settled (LATE_S after the last capture, from a reading LATE_S after the hiding)."""
    figures = {}
    hide_window(x, window, source)
    hid = time.monotonic()
    time.sleep(SETTLE_S)
    base = measure(proc)
    print(f"{name} run {run}: hidden {base[0]:.1f} MB PSS, {base[1]:.1f} MB private, {base[4]:.1f} MB heap", flush=True)
    if LATE_S:
        time.sleep(max(0.0, hid + LATE_S - time.monotonic()))
        base_late = measure(proc)
        print(f"{name} run {run}: {LATE_S:.0f} s after hiding {base_late[0]:.1f} MB PSS, {base_late[1]:.1f} MB "
              f"private, {base_late[4]:.1f} MB heap", flush=True)
    stored = capture(processes, x, session.env, HIDDEN_CLIPS, run, "h")
    captured = time.monotonic()
    time.sleep(SETTLE_S)
    after = measure(proc)
    pss, private, heap, alone = growth(after, base_late if LATE_S else base, stored)
    figures.update(grow_hidden_pss=pss, grow_hidden_private=private, grow_hidden_heap=heap)
    if alone is not None:
        figures.update(grow_hidden_alone=alone)
    print(f"{name} run {run}: hidden, right after {stored} clips {after[0]:.1f} MB PSS, {after[1]:.1f} MB private, "
          f"{after[4]:.1f} MB heap: {pss:.1f} KB PSS, {private:.1f} KB private, {heap:.1f} KB heap"
          f"{alone_growth_text(alone)} per clip", flush=True)
    if LATE_S:
        time.sleep(max(0.0, captured + LATE_S - time.monotonic()))
        late = measure(proc)
        pss, private, heap, alone = growth(late, base_late, stored)
        figures.update(grow_hidden_pss_late=pss, grow_hidden_private_late=private, grow_hidden_heap_late=heap)
        if alone is not None:
            figures.update(grow_hidden_alone_late=alone)
        print(f"{name} run {run}: hidden, {LATE_S:.0f} s after the last clip {late[0]:.1f} MB PSS, {late[1]:.1f} MB "
              f"private, {late[4]:.1f} MB heap: {pss:.1f} KB PSS, {private:.1f} KB private, {heap:.1f} KB heap"
              f"{alone_growth_text(alone)} per clip kept", flush=True)
    return figures


def capture(processes, x, env, count, run, phase):
    stored = 0
    for n in range(count):
        text = short_text(n, run, phase)
        x.copy_text(text, processes)
        try:
            desktop.wait_until(lambda: (stored_clips(env) or [{}])[0].get("content") == text, timeout=20,
                               interval=0.02, message="stored")
            stored += 1
        except AssertionError:
            print(f"  clip {n} was not stored", flush=True)
    return stored


def one_run(processes, x, name, program, run, source):
    figures = {}
    # From an empty history.
    session = Session(x)
    seed_storage(session.env, {CONFIG_KEY: {"theme": "light"}})
    proc = start(processes, x, program, session.env)
    time.sleep(SETTLE_S)
    pss0, priv0, parts, alone0, heap0 = measure(proc)
    print(f"{name} run {run}: empty start {pss0:.1f} MB PSS, {priv0:.1f} MB private, {heap0:.1f} MB heap, "
          f"{alone_text(alone0)} ({parts})", flush=True)
    stored = capture(processes, x, session.env, CLIPS, run, "a")
    time.sleep(SETTLE_S)
    pss1, priv1, parts, _, heap1 = measure(proc)
    figures.update(empty_pss=pss0, empty_private=priv0, empty_heap=heap0,
                   grow_empty_pss=(pss1 - pss0) * 1024 / max(1, stored),
                   grow_empty_private=(priv1 - priv0) * 1024 / max(1, stored),
                   grow_empty_heap=(heap1 - heap0) * 1024 / max(1, stored))
    print(f"{name} run {run}: after {stored} clips {pss1:.1f} MB PSS, {priv1:.1f} MB private, {heap1:.1f} MB heap: "
          f"{figures['grow_empty_pss']:.1f} KB PSS, {figures['grow_empty_private']:.1f} KB private, "
          f"{figures['grow_empty_heap']:.1f} KB heap per clip ({parts})", flush=True)
    processes.stop(proc)
    session.close()

    # From a full stored history.
    session = Session(x)
    seed_storage(session.env, {CONFIG_KEY: {"theme": "light"},
                               **history_values(stored_text_clips(HISTORY), os.path.dirname(program))})
    proc, window = start(processes, x, program, session.env, with_window=True)
    started = time.monotonic()
    time.sleep(SETTLE_S)
    pss2, priv2, parts, alone2, heap2 = measure(proc)
    print(f"{name} run {run}: start with {HISTORY} clips {pss2:.1f} MB PSS, {priv2:.1f} MB private, "
          f"{heap2:.1f} MB heap, {alone_text(alone2)} ({parts})", flush=True)
    figures.update(full_pss=pss2, full_private=priv2, full_heap=heap2)
    if alone0 is not None and alone2 is not None:
        figures.update(empty_alone=alone0, full_alone=alone2)
    if LATE_S:
        time.sleep(max(0.0, started + LATE_S - time.monotonic()))
        late_start_all = measure(proc)
        late_start = late_start_all[4]
        figures.update(full_heap_late=late_start, full_pss_late=late_start_all[0])
        print(f"{name} run {run}: {LATE_S:.0f} s after the start {late_start_all[0]:.1f} MB PSS, "
              f"{late_start:.1f} MB heap", flush=True)
    if FULL_CLIPS:
        stored = capture(processes, x, session.env, FULL_CLIPS, run, "b")
        captured = time.monotonic()
        time.sleep(SETTLE_S)
        pss3, priv3, parts, _, heap3 = measure(proc)
        figures.update(grow_full_pss=(pss3 - pss2) * 1024 / max(1, stored),
                       grow_full_private=(priv3 - priv2) * 1024 / max(1, stored),
                       grow_full_heap=(heap3 - heap2) * 1024 / max(1, stored))
        print(f"{name} run {run}: after {stored} more clips {pss3:.1f} MB PSS, {priv3:.1f} MB private, "
              f"{heap3:.1f} MB heap: {figures['grow_full_pss']:.1f} KB PSS, {figures['grow_full_private']:.1f} KB "
              f"private, {figures['grow_full_heap']:.1f} KB heap per clip ({parts})", flush=True)
        if LATE_S:
            time.sleep(max(0.0, captured + LATE_S - time.monotonic()))
            late = measure(proc)
            pss, private, heap, alone = growth(late, late_start_all, stored)
            figures.update(grow_full_pss_late=pss, grow_full_private_late=private, grow_full_heap_late=heap)
            if alone is not None:
                figures.update(grow_full_alone_late=alone)
            print(f"{name} run {run}: {LATE_S:.0f} s after the last clip {late[0]:.1f} MB PSS, {late[1]:.1f} MB "
                  f"private, {late[4]:.1f} MB heap: {pss:.1f} KB PSS, {private:.1f} KB private, {heap:.1f} KB heap"
                  f"{alone_growth_text(alone)} per clip kept", flush=True)
    if HIDDEN_CLIPS:
        figures.update(hidden_burst(processes, x, session, proc, window, source, name, run))
    processes.stop(proc)
    session.close()
    return figures


def main():
    processes = desktop.Processes()
    results = {name: [] for name, _ in builds()}
    try:
        x = desktop.XServer(processes)
        source = start_source_window(type("Bench", (), {"processes": processes})(), x)
        for run in range(1, RUNS + 1):
            for name, program in builds():
                activate(x, source)
                results[name].append(one_run(processes, x, name, program, run, source))
    finally:
        processes.stop_all()
    labels = [("empty_pss", "MB PSS at start, empty history"), ("empty_private", "MB private at start, empty"),
              ("grow_empty_pss", f"KB PSS per clip over {CLIPS} clips from empty"),
              ("grow_empty_private", f"KB private per clip over {CLIPS} clips from empty"),
              ("empty_heap", "MB heap at start, empty"),
              ("grow_empty_heap", f"KB heap per clip over {CLIPS} clips from empty"),
              ("full_pss", f"MB PSS at start, {HISTORY} clips stored (aim under 160)"),
              ("full_private", f"MB private at start, {HISTORY} clips stored"),
              ("full_heap", f"MB heap at start, {HISTORY} clips stored"),
              ("empty_alone", "MB alone (every resident page once) at start, empty"),
              ("full_alone", f"MB alone (every resident page once) at start, {HISTORY} clips stored"),
              ("grow_full_pss", f"KB PSS per clip right after {FULL_CLIPS} clips on a full history, window shown "
                                "(aim under 20)"),
              ("grow_full_private", f"KB private per clip right after {FULL_CLIPS} clips on a full history, window shown"),
              ("grow_full_heap", f"KB heap per clip right after {FULL_CLIPS} clips on a full history, window shown"),
              ("full_pss_late", f"MB PSS {LATE_S:.0f} s after the start, {HISTORY} clips stored"),
              ("full_heap_late", f"MB heap {LATE_S:.0f} s after the start, {HISTORY} clips stored"),
              ("grow_full_pss_late", f"KB PSS per clip settled, {LATE_S:.0f} s after the last of {FULL_CLIPS} clips, "
                                     "window shown"),
              ("grow_full_private_late", f"KB private per clip settled, window shown"),
              ("grow_full_heap_late", f"KB heap per clip settled, {LATE_S:.0f} s after the last of {FULL_CLIPS} clips, "
                                      "window shown"),
              ("grow_full_alone_late", "KB alone per clip settled, window shown"),
              ("grow_hidden_pss", f"KB PSS per clip right after {HIDDEN_CLIPS} clips, window hidden"),
              ("grow_hidden_private", "KB private per clip right after, window hidden"),
              ("grow_hidden_heap", f"KB heap per clip right after {HIDDEN_CLIPS} clips, window hidden"),
              ("grow_hidden_alone", "KB alone per clip right after, window hidden"),
              ("grow_hidden_pss_late", f"KB PSS per clip settled, {LATE_S:.0f} s after the last of {HIDDEN_CLIPS} "
                                       "clips, window hidden"),
              ("grow_hidden_private_late", "KB private per clip settled, window hidden"),
              ("grow_hidden_heap_late", f"KB heap per clip settled, {LATE_S:.0f} s after the last of {HIDDEN_CLIPS} "
                                        "clips, window hidden"),
              ("grow_hidden_alone_late", "KB alone per clip settled, window hidden")]
    print("medians:")
    for key, label in labels:
        row = []
        for name, runs in results.items():
            values = [r[key] for r in runs if key in r]
            if values:
                row.append(f"{name} {statistics.median(values):.1f}")
        if row:
            print(f"  {label}: {', '.join(row)}")
    print(json.dumps(results))


if __name__ == "__main__":
    main()
