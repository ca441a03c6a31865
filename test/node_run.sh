#!/usr/bin/env bash
# Runs a node script of a test folder with that folder's pinned npm packages,
# installing them first when they are missing: node_run.sh DIR SCRIPT [ARGS...]
set -euo pipefail
dir="$(cd "$1" && pwd)"
script="$2"
shift 2
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: the tests in $dir need Node.js and npm (scripts/setup.sh installs them)" >&2
    exit 1
  fi
done
# Installed again whenever the lock file is newer than the installation.
if [[ ! -f "$dir/node_modules/.package-lock.json" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
exec node "$dir/$script" "$@"
