#!/bin/bash
# Installs what building and testing need: Debian packages (with sudo when not
# root) and the page's npm packages. Quick when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$here/scripts/apt-packages.txt" | sed '/^\s*$/d')
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# nodejs from another source may ship npm itself.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for pkg in "${missing[@]}"; do [[ "$pkg" == npm || "$pkg" == nodejs ]] || filtered+=("$pkg"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's build tools need Node.js 20.19 or newer.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js 20.19 or newer is needed to build the page (found $(node --version 2>/dev/null || echo none))." >&2
  exit 1
fi

if [[ ! -f "$here/web/node_modules/.package-lock.json" || "$here/web/package-lock.json" -nt "$here/web/node_modules/.package-lock.json" ]]; then
  (cd "$here/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The tests' stand-in of the product's web service (TypeScript on Node, SQLite).
if [[ ! -f "$here/tests/server/node_modules/.package-lock.json" || "$here/tests/server/package-lock.json" -nt "$here/tests/server/node_modules/.package-lock.json" ]]; then
  (cd "$here/tests/server" && npm ci --no-audit --no-fund --loglevel=error)
fi
