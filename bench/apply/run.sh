#!/usr/bin/env bash
# `tvxctl apply -f` of many documents against a service on loopback
# (bench/apply/service.cpp): half applications, of which half exist (read,
# then patched) and half are new (read, then created), and half
# environments of one application (read, then patched). It prints tvxctl's
# own user CPU time per document and its peak memory for 1,000 and 10,000
# documents, and, with valgrind present, the instructions per document. The
# last line holds the two ratios against the goals: user CPU per document at
# 10,000 documents over 60 us, and the peak at 10,000 over the peak at 1,000
# (goal: at most 1.25).
#
# The user CPU time of a run follows the machine's load. Given an earlier
# tvxctl as well, the 10,000-document runs alternate between it and this one
# (APPLY_ROUNDS rounds, default 9), and the last line also holds this one's
# CPU per document over the earlier one's: a ratio that the load moves far
# less. It is given twice: best over best, and summed over summed. The kernel
# splits CPU time into user and system time by sampling at its clock ticks,
# so a run's user time is itself a sample; the best of a few such samples
# leans low, more so for the shorter run, and the sums lean on no single one.
#
#   bench/apply/run.sh [path/to/build [path/to/earlier/tvxctl]]    (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
baseline=${2:-}
[[ -z $baseline || -x $baseline ]] || { echo "apply: $baseline is not a program" >&2; exit 1; }
tvxctl=$build/cmd/tvxctl/tvxctl
service=$build/bench/apply_service
if [[ ! -x $tvxctl || ! -x $service ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --parallel 3 --target tvxctl apply_service
fi

source bench/apply/service.sh
cc -O2 -o "$work/rusage" bench/apply/rusage.c

# documents N FILE: N entity documents, applications and environments in turn.
documents() {
  python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    for i in range(n):
        if i % 2 == 0:
            f.write(f"---\napiVersion: entity.tarvex.example/v1b1\nkind: Application\nmetadata:\n"
                    f"  id: app-{i // 2:05d}\nentity:\n  name: Application app-{i // 2:05d}\n")
        else:
            f.write(f"---\napiVersion: entity.tarvex.example/v1b1\nkind: Environment\nmetadata:\n"
                    f"  id: env-{i // 2:05d}\nentity:\n  name: Environment env-{i // 2:05d}\n"
                    f"  type: development\n")
PY
}

start_service "$service"
mkdir -p "$work/home"
export HOME=$work/home TARVEX_TOKEN=T0 TARVEX_ORG=acme TARVEX_APP=shop
export TARVEX_API_PREFIX=http://127.0.0.1:$port

# once PROGRAM N OUT: one apply of N documents; prints its user CPU (us) and
# its peak (KiB).
once() {
  "$work/rusage" "$work/figures" "$1" apply -f "$work/docs-$2.yaml" 2>"$work/err" >"$3" ||
    { cat "$work/err" >&2; exit 1; }
  cat "$work/figures"
}

# run N: prints the best user CPU (us) and the peak (KiB) of three runs.
run() {
  local best_cpu= peak=
  for _ in 1 2 3; do
    read -r cpu rss < <(once "$tvxctl" "$1" "$work/out-$1")
    [[ -z $best_cpu || $cpu -lt $best_cpu ]] && best_cpu=$cpu
    [[ -z $peak || $rss -gt $peak ]] && peak=$rss
  done
  echo "$best_cpu $peak"
}

for n in 200 1000 10000; do documents "$n" "$work/docs-$n.yaml"; done

if command -v valgrind >/dev/null; then
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tvxctl" apply -f "$work/docs-$1.yaml" 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p'
  }
  i200=$(count 200)
  i1000=$(count 1000)
  echo "instructions: $i200 for 200 documents, $i1000 for 1,000: $(((i1000 - i200) / 800)) per document"
fi

read -r cpu1k rss1k < <(run 1000)
read -r cpu10k rss10k < <(run 10000)
# In turn with the earlier program: the best and the sum of each over the
# same stretch.
base10k=0 ours10k=0 base_sum=0 ours_sum=0
if [[ -n $baseline ]]; then
  for _ in $(seq "${APPLY_ROUNDS:-9}"); do
    read -r cpu _ < <(once "$baseline" 10000 /dev/null)
    [[ $base10k -eq 0 || $cpu -lt $base10k ]] && base10k=$cpu
    base_sum=$((base_sum + cpu))
    read -r cpu _ < <(once "$tvxctl" 10000 "$work/out-10000")
    [[ $ours10k -eq 0 || $cpu -lt $ours10k ]] && ours10k=$cpu
    ours_sum=$((ours_sum + cpu))
  done
fi
for n in 1000 10000; do
  lines=$(wc -l <"$work/out-$n")
  [[ $lines -eq $((n + 1)) ]] || { echo "apply: $lines lines of output for $n documents" >&2; exit 1; }
done
python3 - "$cpu1k" "$rss1k" "$cpu10k" "$rss10k" "$base10k" "$ours10k" "$base_sum" "$ours_sum" "${APPLY_ROUNDS:-9}" <<'PY'
import sys
cpu1k, rss1k, cpu10k, rss10k, base10k, ours10k, base_sum, ours_sum, rounds = map(int, sys.argv[1:])
print(f"1,000 documents: user CPU {cpu1k / 1e3:.1f} ms ({cpu1k / 1000:.1f} us per document), peak {rss1k / 1024:.1f} MiB")
print(f"10,000 documents: user CPU {cpu10k / 1e3:.1f} ms ({cpu10k / 10000:.1f} us per document), peak {rss10k / 1024:.1f} MiB")
per_doc = cpu10k / 10000
against = ""
if base10k:
    print(f"10,000 documents in turn: {ours10k / 10000:.1f} us per document, "
          f"the earlier program {base10k / 10000:.1f} us (best of {rounds}); "
          f"{ours_sum / rounds / 10000:.1f} us against {base_sum / rounds / 10000:.1f} us (mean)")
    against = (f"; against the earlier program {ours10k / base10k:.2f} best over best, "
               f"{ours_sum / base_sum:.2f} summed")
print(f"ratios: CPU per document {per_doc:.1f} us / 60 us = {per_doc / 60:.2f}{against}; "
      f"peak at 10,000 / peak at 1,000 = {rss10k / rss1k:.2f}")
PY
