#!/bin/bash
# Memory of 100 screenshot clips on the built program (build/ by default).
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
exec "$here/tests/support/isolated-session" /usr/bin/python3 -u "$here/bench/memory/screenshots.py"
