#!/bin/bash
# Memory of the built program (build/ by default), all its processes counted.
#   bench/memory/run.sh              100 screenshot clips, then a restart
#   bench/memory/run.sh text         a text history: at start, with 250 clips
#                                    stored, and the growth per further clip
#   bench/memory/run.sh mappings     with 250 clips stored: each process and
#                                    the mappings that hold the most; VARIANTS
#                                    weighs extra environment variables
# For the text figures BUILDS="before=FOLDER after=FOLDER" measures two
# builds alternately in the same run; RUNS, CLIPS, FULL_CLIPS, HIDDEN_CLIPS and SETTLE_S
# set the runs, the captures and the pause before each reading; LATE_S (30 s;
# 0 for none) adds settled readings that long after the start and the captures.
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
script=screenshots.py
case "${1:-}" in
  text) script=text_clips.py; shift ;;
  mappings) script=mappings.py; shift ;;
esac
exec "$here/tests/support/isolated-session" /usr/bin/python3 -u "$here/bench/memory/$script" "$@"
