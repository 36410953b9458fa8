#!/usr/bin/env bash
# Ruffle from the npm registry, exactly as tools/ruffle/package-lock.json pins it: `npm ci`
# checks every file against the lockfile's integrity hashes. Quick when the installed copy was
# made from the same lockfile.
set -euo pipefail
dir=$(cd "$(dirname "$0")/../ruffle" && pwd)
stamp="$dir/node_modules/.zelmora-lock.sha256"
want=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
   [ -f "$dir/node_modules/@ruffle-rs/ruffle/ruffle.js" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "npm is missing: install the Debian package npm" >&2
  exit 1
fi
echo "Installing Ruffle from tools/ruffle/package-lock.json"
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
echo "$want" >"$stamp"
