#!/bin/bash
# Builds the capture probe in a release build and runs the Wayland capture
# benchmark on headless Sway in an isolated session (about 2.5 minutes with
# the default one-minute idle measurements).
#
#   bench/wayland/run.sh [--idle-seconds N] [--copies N]   (BUILD_DIR to choose the folder)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$source_dir/build-bench}
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target capture-probe -j"$(nproc)" > /dev/null
QUILLANE_BUILD_DIR=$build exec "$source_dir/tests/support/isolated-session" \
  python3 -u "$source_dir/bench/wayland/wayland_bench.py" "$@"
