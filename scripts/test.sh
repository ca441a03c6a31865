#!/usr/bin/env bash
# Builds everything and runs every test: the debug build (warnings as errors)
# and, unless TVX_SKIP_ASAN=1, the unit tests under ASan and UBSan; then the
# release programs with warnings as errors, since the optimiser warns about
# things the debug build never sees.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset debug -DTVX_WERROR=ON >/dev/null
cmake --build --preset debug --parallel "$jobs"
ctest --preset debug --parallel "$jobs"

if [[ "${TVX_SKIP_ASAN:-0}" != 1 ]]; then
  cmake --preset asan -DTVX_WERROR=ON >/dev/null
  cmake --build --preset asan --parallel "$jobs"
  ctest --preset asan --parallel "$jobs"
fi

# Only the programs and what they link: the tests already ran above.
cmake --preset release -DTVX_WERROR=ON >/dev/null
cmake --build --preset release --parallel "$jobs" --target tvxctl veldra
