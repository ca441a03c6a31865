#!/usr/bin/env bash
# `tvxctl score validate --local` of a 1,000-container workload against ajv 8
# and the published Score schema, in one run; prints both times and their
# ratio. Needs node and npm; uses a release build.
#   bench/ajv/score_validate.sh [path/to/tvxctl]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tvxctl=$(realpath "${1:-$root/build/release/cmd/tvxctl/tvxctl}")
schema=$root/../shared/reference/score/score-v1b1.json
[[ -f $schema ]] || schema=$root/../../shared/reference/score/score-v1b1.json

(cd "$here" && npm install --no-audit --no-fund --silent >/dev/null)
node "$here/score_validate.js" "$tvxctl" "$schema"
