#!/bin/bash
# Measures start-up time and memory of the built program (build/ by default).
# BUILDS=folder:folder... measures several builds in one run, alternating
# their starts (for a before/after comparison); RUNS and HISTORY as in
# startup.py.
#   run.sh            exec to window mapped and to first render, and PSS
#   run.sh timeline   where the time to the first render goes, per process (needs perf)
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
script=startup.py
[[ "${1:-}" == timeline ]] && script=timeline.py
exec "$here/tests/support/isolated-session" /usr/bin/python3 -u "$here/bench/startup/$script"
