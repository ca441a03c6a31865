#!/usr/bin/env bash
# Runs a node script of this folder (the interoperability test, or the
# benchmark) with the pinned client packages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../node_run.sh" "$here" "$@"
