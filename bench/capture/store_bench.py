"""What one text capture costs the real program, from the copy to the clip
kept on disk: the CPU each of its processes (the shell, the web process, the
network process) spends on it, and how long after the copy the clip is in a
store that survives the program being killed.

Runs the built program (QUILLANE_BUILD_DIR) under Xvfb with openbox, with an
empty history and with 250 stored clips, its window hidden as while the user
works in another program; xclip copies. For every copy the clock starts when
xclip owns the clipboard (the watcher reads about 4 ms later, see
bench/capture) and stops when the clip's text is found, polled every
millisecond or so, in

  - the capture journal ("captures.journal" beside the page's storage), where
    the program writes each new clip at once, and
  - the webview's local storage (its SQLite file), the history proper.

CPU is the scheduler's run time of every thread of each process over a
window of WINDOW_S seconds from the copy, less the median of idle windows of
the same length taken between the copies; below each process its main thread
(the shell's UI thread) is shown apart, and its other threads by name. Prints medians, never asserts.

    bench/capture/store_run.sh [--copies 20] [--histories 0,250]
"""

import argparse
import json
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(HERE, "..", "picker"))

import desktop  # noqa: E402
from sample_history import sample_history  # noqa: E402
from test_picker import APP_ID, CLIP_KEY_PREFIX, CLIPS_KEY, activate, history_values, seed_storage, start_program, start_source_window, storage_path  # noqa: E402

WINDOW_S = 1.5


class Bench:
    def __init__(self, processes):
        self.processes = processes


def processes_of(shell_pid):
    """The program's processes by role: the shell and its webview children."""
    roles = {"shell": shell_pid}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) != shell_pid:
            continue
        if "WebProcess" in name or name.startswith("WebKitWeb"):
            roles["web"] = int(entry)
        elif "Network" in name:
            roles["network"] = int(entry)
    return roles


def cpu_seconds(pid):
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return 0.0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def main_thread_seconds(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (FileNotFoundError, ProcessLookupError):
        return 0.0


def thread_seconds(pid, role):
    """CPU seconds of a process's threads other than its main thread, by
    thread name under the role (the unnamed ones carry the program's name:
    the shell's watcher, the web process's allocator scavenger)."""
    by_name = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return by_name
    for task in tasks:
        if task == str(pid):
            continue
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                seconds = int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            continue
        key = f"{role}:  {name}"
        by_name[key] = by_name.get(key, 0.0) + seconds
    return by_name


def snapshot(roles):
    """CPU seconds per process, each process's main thread on its own (the
    shell's is its UI thread), and its other threads by name."""
    figures = {role: cpu_seconds(pid) for role, pid in roles.items()}
    for role, pid in roles.items():
        figures[f"{role}:main" if role != "shell" else "shell:UI"] = main_thread_seconds(pid)
        figures.update(thread_seconds(pid, role))
    return figures


def in_local_storage(path, needle):
    if not os.path.exists(path):
        return False
    try:
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=0.5)
        try:
            # The whole-list value of older builds, or one record per clip.
            row = connection.execute("SELECT 1 FROM ItemTable WHERE (key = ? OR substr(key, 1, ?) = ?) "
                                     "AND instr(value, ?) > 0 LIMIT 1",
                                     (CLIPS_KEY, len(CLIP_KEY_PREFIX), CLIP_KEY_PREFIX,
                                      needle.encode("utf-16-le"))).fetchone()
        finally:
            connection.close()
    except sqlite3.Error:
        return False
    return bool(row and row[0])


def in_journal(path, needle):
    try:
        with open(path, "rb") as f:
            return needle.encode() in f.read()
    except OSError:
        return False


def letters(number):
    """A whole number written in the letters a to j, one per decimal digit."""
    return "".join(chr(ord("a") + int(d)) for d in str(number))


def copy(x, processes, text):
    """Copies with xclip; gives the moment xclip holds the clipboard."""
    proc = processes.start(["xclip", "-selection", "clipboard", "-quiet"], env=x.env,
                           stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(text.encode())
    proc.stdin.close()
    proc.stderr.readline()
    return time.monotonic(), proc


def run_history(history, copies):
    processes = desktop.Processes()
    try:
        x = desktop.XServer(processes)
        data = os.path.join(desktop.data_home(x.env), APP_ID)
        if history:
            seed_storage(x.env, history_values(sample_history(history), desktop.BUILD_DIR))
        bench = Bench(processes)
        program, picker = start_program(bench, x)
        source = start_source_window(bench, x)
        # Escape hides the picker to the tray; the user goes on in the terminal.
        def hidden():
            if x.is_viewable(picker):
                x.run(["xdotool", "windowactivate", "--sync", str(picker)], timeout=10)
                x.key("Escape")
                time.sleep(0.3)
            return not x.is_viewable(picker)
        desktop.wait_until(hidden, timeout=20, interval=0.2, message="the window hidden")
        activate(x, source)
        roles = desktop.wait_until(lambda: (r := processes_of(program.pid)) and len(r) == 3 and r,
                                   timeout=20, message="the webview's processes")
        ls_path = storage_path(x.env)
        journal_path = os.path.join(data, "captures.journal")
        time.sleep(3)  # start-up work settles
        profiler = None
        if os.environ.get("PERF_OUT"):  # a profile of the web process over the copies, for looking into
            # PERF_ARGS adds options, such as "--call-graph dwarf".
            profiler = subprocess.Popen(["perf", "record", "-q", "-F", "2000", *os.environ.get("PERF_ARGS", "").split(),
                                         "-p", str(roles[os.environ.get("PERF_ROLE", "web")]),
                                         "-o", f"{os.environ['PERF_OUT']}.{history}"], stderr=subprocess.DEVNULL)
        idle, spent, to_journal, to_storage = [], [], [], []
        previous = None
        for n in range(copies):
            # An idle window first: what the program spends without a copy.
            before = snapshot(roles)
            time.sleep(WINDOW_S)
            after = snapshot(roles)
            idle.append({role: after[role] - before.get(role, 0.0) for role in after})

            # Letters only: a run of digits such as a time stamp can pass as a
            # card number, and the page rightly holds that back from the history.
            text = f"store bench {letters(history)} {letters(n)} " + "".join(random.choices("abcdefghijklmnopqrstuvwxyz", k=12))
            before = snapshot(roles)
            start, proc = copy(x, processes, text)
            journal_at = storage_at = None
            deadline = start + 10
            while time.monotonic() < deadline and (storage_at is None or time.monotonic() < start + WINDOW_S):
                now = time.monotonic()
                if journal_at is None and in_journal(journal_path, text):
                    journal_at = now
                if storage_at is None and in_local_storage(ls_path, text):
                    storage_at = now
                time.sleep(0.001)
            after = snapshot(roles)
            spent.append({role: after[role] - before.get(role, 0.0) for role in after})
            if journal_at is not None:
                to_journal.append((journal_at - start) * 1000)
            if storage_at is not None:
                to_storage.append((storage_at - start) * 1000)
            else:
                print(f"copy {n}: not in local storage within 10 s", file=sys.stderr)
            if previous is not None:
                processes.stop(previous)
            previous = proc
        if os.environ.get("DUMP_KEY"):  # a value the page under study left in its storage
            time.sleep(1.5)
            from test_picker import read_storage
            print(os.environ["DUMP_KEY"], read_storage(x.env).get(os.environ["DUMP_KEY"]))
        if profiler:
            profiler.send_signal(2)
            profiler.wait()
        print(f"history of {history} clips, {copies} copies, window hidden:")
        total_extra = []
        def rows(role):
            main = f"{role}:main" if role != "shell" else "shell:UI"
            others = sorted({key for w in idle + spent for key in w if key.startswith(f"{role}:  ")})
            return [role, main, *others]
        for role in ("shell", "web", "network"):
            for row in rows(role):
                base = statistics.median(w.get(row, 0.0) for w in idle)
                extra = [(w.get(row, 0.0) - base) * 1000 for w in spent]
                if row != role and max(abs(statistics.median(extra)), base * 1000) < 0.05:
                    continue  # a thread that does nothing here
                label = row if row == role else "  " + row.split(":", 1)[1]
                print(f"  CPU {label:20s} {statistics.median(extra):7.2f} ms per capture "
                      f"(idle {base * 1000 / WINDOW_S:.1f} ms/s)")
        for w in spent:
            total_extra.append(sum((w[r] - statistics.median(i[r] for i in idle)) * 1000 for r in roles))
        print(f"  CPU {'all':20s} {statistics.median(total_extra):7.2f} ms per capture")
        if to_journal:
            print(f"  copy -> capture journal: median {statistics.median(to_journal):.0f} ms, "
                  f"max {max(to_journal):.0f} ms ({len(to_journal)} of {copies})")
        else:
            print("  copy -> capture journal: no journal")
        if to_storage:
            print(f"  copy -> local storage:   median {statistics.median(to_storage):.0f} ms, "
                  f"max {max(to_storage):.0f} ms ({len(to_storage)} of {copies})")
        sys.stdout.flush()
    finally:
        processes.stop_all()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--copies", type=int, default=20)
    parser.add_argument("--histories", default="0,250")
    args = parser.parse_args()
    print(f"program: {desktop.PROGRAM}")
    for history in (int(h) for h in args.histories.split(",")):
        run_history(history, args.copies)


if __name__ == "__main__":
    main()
