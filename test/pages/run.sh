#!/usr/bin/env bash
# Runs the browser tests of veldra's pages with the pinned packages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../node_run.sh" "$here" browser.mjs "$@"
