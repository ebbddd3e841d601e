#!/bin/bash
# The Secret Vault's figures under Node and inside the real webview, side by side.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
echo "== Node"
node "$here/vault_speed.mjs" "${1:-5}"
echo "== webview"
QUILLANE_BUILD_DIR="${QUILLANE_BUILD:-$root/build}" "$root/tests/support/isolated-session" \
  /usr/bin/python3 "$here/vault_speed_webview.py"
