#!/bin/bash
# Sets up, builds and runs every test: native unit tests, the page's tests,
# and system tests of the built program against real X11, Wayland and D-Bus
# peers (each starts its own). Then the sanitizer flavours: the native unit
# tests and the system tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the unit tests of the threaded parts with
# ThreadSanitizer, each built in a folder of its own under the build folder
# (the page is built once and shared). Any sanitizer report fails the run.
# The journeys against the stand-in service (sync, sign-in, the vault) run in
# the plain build only: they need a second program built against the stand-in.
#
# Extra arguments go to ctest for the plain build only, and then the
# sanitizer flavours are skipped; QUILLANE_SANITIZERS=on or off decides
# otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QUILLANE_BUILD:-$here/build}"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
sanitizers="${QUILLANE_SANITIZERS:-$( (($#)) && echo off || echo on)}"

"$here/scripts/setup.sh"
"$here/scripts/build.sh"
status=0
(cd "$build" && ctest --output-on-failure -j"$jobs" "$@") || status=$?
[[ "$sanitizers" == on ]] || exit "$status"

# The unit tests of the threaded parts: posting to the main loop, the
# watcher, the listeners and their sockets, the shortcut's registration.
thread_targets=(platform_main_thread_tests capture_clipboard_tests gnome_bridge_tests signin_tests
                platform_net_tests shell_tray_tests)

flavour() {  # flavour NAME SANITIZER [TARGET...]
  local name=$1 sanitizer=$2
  shift 2
  local folder="$build/sanitizers/$name"
  local generator=()
  [[ -f "$folder/CMakeCache.txt" ]] || { command -v ninja >/dev/null && generator=(-G Ninja); }
  cmake -S "$here" -B "$folder" "${generator[@]}" -DQUILLANE_SANITIZE="$sanitizer" \
        -DQUILLANE_PAGE_FROM="$build" >/dev/null
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$folder" -j"$(nproc)" "${targets[@]}"
  rm -rf "$folder/reports"
  mkdir -p "$folder/reports"
}

# Every report goes to a file as well: a report in a process whose exit no
# test looks at still fails the run.
reports_clean() {  # reports_clean FOLDER
  local found
  found=$(find "$1/reports" -type f -size +0 2>/dev/null | head -20)
  [[ -z "$found" ]] && return 0
  echo "Sanitizer reports in $1/reports:" >&2
  for file in $found; do echo "--- $file" >&2; head -60 "$file" >&2; done
  return 1
}

flavour address address
address="$build/sanitizers/address"
(cd "$address" &&
  ASAN_OPTIONS="detect_stack_use_after_return=1:detect_leaks=0:halt_on_error=1:log_path=$address/reports/asan" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$address/reports/ubsan" \
  ctest --output-on-failure -j"$jobs" -L 'unit|system' -LE 'layers|package|gnome' -E '^system\.test_(sync|signin|browser_signin|vault)$') || status=1
reports_clean "$address" || status=1

flavour thread thread "${thread_targets[@]}"
thread="$build/sanitizers/thread"
(cd "$thread" &&
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$thread/reports/tsan" \
  ctest --output-on-failure -j"$jobs" -L unit -LE 'layers|gnome' -E NOT_BUILT) || status=1
reports_clean "$thread" || status=1
exit "$status"
