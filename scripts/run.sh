#!/usr/bin/env bash
# The main job: installs what is missing, builds the release programs and runs
# the commands that work without the service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel
bin=build/release/cmd/tvxctl/tvxctl
set -x
"$bin" --help
"$bin" version
build/release/cmd/veldra/veldra --help
"$bin" resources test-definition examples/postgres-definition.yaml -i examples/postgres-inputs.yaml
# A starter Score workload, checked against the Score schema without the service.
tvxctl=$PWD/$bin
score_dir=$(mktemp -d)
(cd "$score_dir" && "$tvxctl" score init && "$tvxctl" score validate --local score.yaml)
rm -rf "$score_dir"
