#!/bin/bash
# Configures and builds everything (the page included) into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QUILLANE_BUILD:-$here/build}"
generator=()
[[ -f "$build/CMakeCache.txt" ]] || { command -v ninja >/dev/null && generator=(-G Ninja); }
cmake -S "$here" -B "$build" "${generator[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
