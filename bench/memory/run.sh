#!/bin/bash
# Memory of the built program (build/ by default), all its processes counted.
#   bench/memory/run.sh              100 screenshot clips, then a restart
#   bench/memory/run.sh text         a text history: at start, with 250 clips
#                                    stored, and the growth per further clip
# For the text figures BUILDS="before=FOLDER after=FOLDER" measures two
# builds alternately in the same run; RUNS, CLIPS, FULL_CLIPS and SETTLE_S
# set the runs, the captures and the pause before each reading.
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
script=screenshots.py
if [[ "${1:-}" == text ]]; then script=text_clips.py; shift; fi
exec "$here/tests/support/isolated-session" /usr/bin/python3 -u "$here/bench/memory/$script" "$@"
