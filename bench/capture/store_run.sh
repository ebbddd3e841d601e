#!/bin/bash
# One text capture on the built program (build/ by default, or
# QUILLANE_BUILD_DIR): CPU of each process per capture and the time from the
# copy to the clip kept on disk, with an empty and with a 250-clip history.
#
#   bench/capture/store_run.sh [--copies N] [--histories 0,250]
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
exec "$here/tests/support/isolated-session" /usr/bin/python3 -u "$here/bench/capture/store_bench.py" "$@"
