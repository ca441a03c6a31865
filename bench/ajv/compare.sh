#!/usr/bin/env bash
# Measures our validator and ajv in one run on the same corpus and prints the
# ratios of our time to ajv's; the last line is the one with every error
# collected, on the broken documents. Needs node and npm; uses a release build.
#   bench/ajv/compare.sh [path/to/jsonschema_bench]
# How it measures: ajv and ours take turns for ROUNDS rounds (default 9),
# both pinned to the one CPU BENCH_CPU (default the last; empty: not pinned),
# so that they share its caches and its load. Each round yields a ratio of
# the best of ours to the best of ajv over the same stretch of time; the
# figures printed are the medians of those ratios, with their range.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench=${1:-$root/build/release/bench/jsonschema_bench}
schema=$root/../shared/reference/score/score-v1b1.json
[[ -f $schema ]] || schema=$root/../../shared/reference/score/score-v1b1.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$here" && npm install --no-audit --no-fund --silent >/dev/null)
"$bench" --write_corpus="$work/corpus.json"
# bench.js runs ours between its own rounds. Short repetitions, of which it
# takes the best as it does of ajv's single-pass rounds: on a loaded machine
# long ones rarely miss every pause.
pin=()
cpu=${BENCH_CPU-$(($(nproc) - 1))}
if [[ -n $cpu ]] && command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi
"${pin[@]}" node "$here/bench.js" "$schema" "$work/corpus.json" "$work/ours.json" \
  "$bench" --schema="$schema" --corpus="$work/corpus.json" --benchmark_filter='IsValid|Validate' \
  --benchmark_repetitions=10 --benchmark_min_time=0.05 --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json
