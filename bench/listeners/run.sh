#!/bin/bash
# Builds and runs the bridge load benchmark: reports per second over real
# loopback sockets, and serving behind 50 idle connections that hold the
# listener for the product's 2-second read timeout each (about 100 s).
#
#   bench/listeners/run.sh [bench options]   (BUILD_DIR to choose the folder)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$source_dir/build-bench}
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target bridge_load_bench -j"$(nproc)" > /dev/null
"$build/bench/listeners/bridge_load_bench" "$@"
