#!/bin/bash
# What the page keeps per capture while the picker is shown, in the real
# webview with 250 stored clips (see page.tsx), on the built program's test
# harness (build/ by default):
#   bench/memory/shown_page/run.sh [build-dir]
# SHOWN_PAGE sets the run, e.g. "captures=250&batch=50" and any of
#   reselect=1       the first card selected again before each capture
#   hidden=1         the page hidden, as with the window in the tray
#   search=TEXT      a search the captures do not match
# SMAPS_DIR=DIR keeps the web process's smaps at each reading; JSC_logGC=1
# passes the engine's log of each collection on to stderr.
here=$(cd "$(dirname "$0")/../../.." && pwd)
if [[ -z "${QUILLANE_SHOWN_PAGE_INSIDE:-}" ]]; then
  export QUILLANE_SHOWN_PAGE_INSIDE=1
  exec "$here/tests/support/isolated-session" "$0" "$@"
fi
exec 3< <(exec Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>&1 >/dev/null 2>&1)
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
read -r display <&3
DISPLAY=":$display" node "$here/bench/memory/shown_page/run.mjs" "${1:-${QUILLANE_BUILD_DIR:-$here/build}}"
