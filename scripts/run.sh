#!/bin/bash
# Sets up, builds and starts Quillane Desktop.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "${QUILLANE_BUILD:-$here/build}/quillane-desktop"
