#!/usr/bin/env bash
# Runs a node script of this folder (the interoperability test, or the
# benchmark), installing the pinned client packages first when they are
# missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: the MCP client tests need Node.js and npm (scripts/setup.sh installs them)" >&2
    exit 1
  fi
done
if [[ ! -d "$here/node_modules/@modelcontextprotocol/sdk" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
script="$1"
shift
exec node "$here/$script" "$@"
