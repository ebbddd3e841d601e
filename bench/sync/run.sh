#!/bin/bash
# Sync benchmarks on the build folder (build/ by default; the stand-in build of
# the program and the stand-in service's packages must be there).
#   run.sh latency   copy on one machine to the clip on the other's screen, 30 copies
#   run.sh cost      script CPU of a full sync of 150 server clips
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}" QUILLANE_SOURCE_DIR="$here"
export PYTHONPATH="$here/tests/support" PYTHONDONTWRITEBYTECODE=1
cost() { "$here/tests/server/node_modules/.bin/tsx" "$here/bench/sync/fullSyncCost.mts"; }
latency() { "$here/tests/support/isolated-session" python3 -u "$here/bench/sync/copy_latency.py"; }
case "${1:-all}" in
  cost) cost ;;
  latency) latency ;;
  all) cost && latency ;;
  *) echo "usage: $0 [cost|latency|all]" >&2; exit 2 ;;
esac
