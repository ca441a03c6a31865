#!/usr/bin/env bash
# Start-up time of `tvxctl version`, `veldra --help` and `veldra install`
# against a C program that only prints a line: the median of many runs of
# each, side by side in one run, and their ratios (the last line is the
# worst of them; STARTUP_ROUNDS sets the number of rounds, 9 by default).
# With valgrind present, the instructions each one executes are counted
# too: those figures do not move with the machine's load.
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
# The shared libraries each program maps before main: libc alone (and the
# loader), as for the C program; the rest is loaded with its first use.
for p in "$tvxctl" "$veldra"; do
  printf 'needs: %-14s %s\n' "${p##*/}" "$(readelf -d "$p" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"
done
if command -v valgrind >/dev/null; then
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086
    n=$(HOME=$work/home valgrind --tool=callgrind --callgrind-out-file=/dev/null $c 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p')
    printf 'instructions: %-14s %s\n' "${c##*/}" "$n"
  done
fi
# The load of a shared machine drifts while one command's runs go by: in
# rounds, each measuring all four side by side, a drift skews one round's
# ratios only, and the median ratio over the rounds is the figure.
rounds=${STARTUP_ROUNDS:-9}
for ((r = 1; r <= rounds; r++)); do
  HOME=$work/home hyperfine -N --warmup 10 --runs 100 --export-json "$work/out$r.json" "${commands[@]}" >/dev/null 2>&1
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
runs = [json.load(open(f"{work}/out{r}.json"))["results"] for r in range(1, rounds + 1)]
worst = 0
for i in range(1, len(runs[0])):
    name = runs[0][i]["command"].split("/")[-1]
    ratio = statistics.median(r[i]["median"] / r[0]["median"] for r in runs)
    mine = statistics.median(r[i]["median"] for r in runs)
    c = statistics.median(r[0]["median"] for r in runs)
    worst = max(worst, ratio)
    print(f"median: {name} {mine * 1e3:.3f} ms against {c * 1e3:.3f} ms for the C program, ratio {ratio:.2f}")
print(f"worst ratio {worst:.2f}")
PY
