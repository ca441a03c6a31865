#!/usr/bin/env bash
# The round-trip benchmark: veldra mcp against the SDK's own server, both
# driven by the official MCP client. Not run by ctest.
#   bench/veldra/run.sh [PATH_TO_VELDRA] [ROUNDS]
# Build first: cmake --preset release && cmake --build --preset release --target veldra
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
veldra="${1:-$here/../../build/release/cmd/veldra/veldra}"
for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
done
[[ -x "$veldra" ]] || { echo "no veldra at $veldra: build the release preset first" >&2; exit 1; }
if [[ ! -d "$here/node_modules/@modelcontextprotocol/sdk" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
exec node "$here/roundtrips.mjs" "$veldra" "${2:-1000}"
