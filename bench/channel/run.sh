#!/bin/bash
# Builds and runs the event channel benchmark in an isolated session: CPU of
# the web process and of the sending process per "clipboard-changed" event,
# by delivery channel (about eight minutes with the defaults; --rounds 3 for a
# quick look, --burst 10 for events that arrive together).
#
#   bench/channel/run.sh [bench options]   (BUILD_DIR to choose the folder)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$source_dir/build-bench}
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target channel_bench -j6 > /dev/null
exec "$source_dir/tests/support/isolated-session" xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/channel/channel_bench" "$@"
