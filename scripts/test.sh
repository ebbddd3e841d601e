#!/bin/bash
# Sets up, builds and runs every test: native unit tests, the page's tests,
# and system tests of the built program against real X11, Wayland and D-Bus
# peers (each starts its own).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
cd "${QUILLANE_BUILD:-$here/build}"
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
