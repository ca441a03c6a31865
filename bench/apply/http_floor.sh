#!/usr/bin/env bash
# Instructions per request of one GET against bench/apply's service: bare
# libcurl with the header lines tvxctl sends, and base::http::CurlDoer (see
# http_floor.cpp). Needs valgrind. The last line is the ratio of ours to bare
# curl.
#
#   bench/apply/http_floor.sh [path/to/build]    (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
floor=$build/bench/http_floor
service=$build/bench/apply_service
if [[ ! -x $floor || ! -x $service ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --parallel 3 --target http_floor apply_service
fi
command -v valgrind >/dev/null || { echo "http_floor.sh: valgrind is needed" >&2; exit 1; }

source bench/apply/service.sh
start_service "$service"
url=http://127.0.0.1:$port/orgs/acme/apps/app-00002
export no_proxy=127.0.0.1

# per_request MODE: instructions of 600 requests less those of 100, over 500.
per_request() {
  local counts=()
  for n in 100 600; do
    counts+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$floor" "$1" "$n" "$url" 2>&1 |
      sed -n 's/.*Collected : //p')")
  done
  echo $(((counts[1] - counts[0]) / 500))
}
bare=$(per_request bare)
ours=$(per_request ours)
echo "instructions per request: bare curl $bare, CurlDoer $ours"
python3 -c "import sys; b, o = map(int, sys.argv[1:]); print(f'ratio: CurlDoer / bare curl = {o / b:.3f}')" "$bare" "$ours"
