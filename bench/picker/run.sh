#!/bin/bash
# Picker benchmarks and screenshots on the built program (build/ by default).
#   run.sh size               brotli size of the built script and style sheet
#   run.sh page [tree...]     first render, search keystroke and ArrowDown inside the real webview, 250 clips
#   run.sh timing             shortcut-to-picker and search keystroke times on the screen, 250 clips
#                             (BUILDS=folder:folder... measures several builds alternately)
#   run.sh screen [build...]  search keystroke and ArrowDown on the screen, builds taking turns, 250 clips
#   run.sh screenshots [dir]  screenshots of the picker in both themes
here=$(cd "$(dirname "$0")/../.." && pwd)
export QUILLANE_BUILD_DIR="${QUILLANE_BUILD_DIR:-$here/build}"
case "${1:-all}" in
  size) exec node "$here/bench/picker/bundle_size.mjs" ;;
  page) shift; exec "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/page_timing.py" "$@" ;;
  timing) exec "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/picker_timing.py" ;;
  screen) shift; exec "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/screen_timing.py" "$@" ;;
  screenshots) exec "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/screenshots.py" "${2:-picker-shots}" ;;
  all)
    node "$here/bench/picker/bundle_size.mjs"
    "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/page_timing.py"
    "$here/tests/support/isolated-session" python3 -u "$here/bench/picker/picker_timing.py" ;;
  *) echo "usage: $0 [size|page [tree...]|timing|screen [build...]|screenshots [dir]|all]" >&2; exit 2 ;;
esac
