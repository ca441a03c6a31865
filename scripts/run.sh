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
