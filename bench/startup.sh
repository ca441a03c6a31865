#!/usr/bin/env bash
# Start-up time of `tvxctl version`, `veldra --help` and `veldra install`
# against a C program that only prints a line: the median of many runs of
# each, side by side in one run, and their ratios (the last line is the
# worst of them). With valgrind present, the instructions each one executes
# are counted too: those figures do not move with the machine's load.
#
#   bench/startup.sh [path/to/build]    (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tvxctl=$build/cmd/tvxctl/tvxctl
veldra=$build/cmd/veldra/veldra
if [[ ! -x $tvxctl || ! -x $veldra ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --parallel --target tvxctl veldra
fi
command -v hyperfine >/dev/null || { echo "startup: hyperfine is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include <stdio.h>\nint main(void) { puts("hello version 1"); return 0; }\n' >"$work/hello.c"
cc -O2 -o "$work/hello" "$work/hello.c"
# A home of its own, with a configuration file, as a user has.
mkdir -p "$work/home"
printf 'org: my-org\napp: my-app\n' >"$work/home/.tvxctl"

commands=("$work/hello" "$tvxctl version" "$veldra --help" "$veldra install")
if command -v valgrind >/dev/null; then
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086
    n=$(HOME=$work/home valgrind --tool=callgrind --callgrind-out-file=/dev/null $c 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p')
    printf 'instructions: %-14s %s\n' "${c##*/}" "$n"
  done
fi
HOME=$work/home hyperfine -N --warmup 20 --runs 500 --export-json "$work/out.json" "${commands[@]}" >&2
python3 - "$work/out.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
c = r[0]["median"]
worst = 0
for x in r[1:]:
    name = x["command"].split("/")[-1]
    ratio = x["median"] / c
    worst = max(worst, ratio)
    print(f"median: {name} {x['median'] * 1e3:.3f} ms against {c * 1e3:.3f} ms for the C program, ratio {ratio:.2f}")
print(f"worst ratio {worst:.2f}")
PY
