#!/usr/bin/env bash
# Start-up time of `tvxctl version` against a C program that only prints a
# line: the median of many runs of each, and their ratio.
#
#   bench/startup.sh [path/to/tvxctl]    (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
tvxctl=${1:-build/release/cmd/tvxctl/tvxctl}
if [[ ! -x $tvxctl ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --parallel --target tvxctl
fi
command -v hyperfine >/dev/null || { echo "startup: hyperfine is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include <stdio.h>\nint main(void) { puts("hello version 1"); return 0; }\n' >"$work/hello.c"
cc -O2 -o "$work/hello" "$work/hello.c"
# A home of its own, with a configuration file, as a user has.
mkdir -p "$work/home"
printf 'org: my-org\napp: my-app\n' >"$work/home/.tvxctl"

HOME=$work/home hyperfine -N --warmup 20 --runs 500 --export-json "$work/out.json" \
  "$work/hello" "$tvxctl version" >&2
python3 - "$work/out.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
c, t = r[0]["median"], r[1]["median"]
print(f"median: C program {c * 1e3:.3f} ms, tvxctl version {t * 1e3:.3f} ms, ratio {t / c:.2f}")
PY
