#!/usr/bin/env bash
# Times `tvxctl resources test-definition` on a template-driver definition
# that renders 1,000 manifests against the reference oracle
# (tools/oracles/driver, built with Debian's golang-go) rendering the same
# template, one process run each, and checks that both print the same YAML.
#
#   bench/resources/run.sh [TVXCTL] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
tvxctl="$(realpath "${1:-$root/build/release/cmd/tvxctl/tvxctl}")"
runs="${2:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$here/manifests.tmpl" "$work" <<'PY'
import json, sys
text = open(sys.argv[1]).read()
resource = {"app": "shop", "host": "db.example.internal"}
values = {"templates": {"manifests": text}}
json.dump({"name": "bench", "id": "012testguresidabc", "type": "config", "resource": resource,
           "values": values}, open(sys.argv[2] + "/case.json", "w"))
definition = {"apiVersion": "entity.tarvex.example/v1b1", "kind": "Definition", "metadata": {"id": "bench"},
              "entity": {"name": "bench", "type": "config", "driver_type": "tarvex/template",
                         "driver_inputs": {"values": values}}}
# JSON is YAML; the reader takes it as it stands.
json.dump(definition, open(sys.argv[2] + "/definition.yaml", "w"))
json.dump({"resource": resource}, open(sys.argv[2] + "/inputs.yaml", "w"))
PY

export GO111MODULE=off GOPATH=/usr/share/gocode HOME="${HOME:-/tmp}" GOCACHE="${GOCACHE:-/tmp/tvx-go-cache}"
(cd "$root/tools/oracles/driver" && go build -o "$work/oracle" main.go)

"$tvxctl" resources test-definition "$work/definition.yaml" -i "$work/inputs.yaml" > "$work/tvxctl.yaml"
"$work/oracle" -bench "$work/case.json" > "$work/oracle.yaml"
if cmp -s "$work/tvxctl.yaml" "$work/oracle.yaml"; then
  echo "outputs: identical ($(grep -c '^- data:' "$work/tvxctl.yaml") manifests, $(wc -c < "$work/tvxctl.yaml") bytes)"
else
  echo "outputs differ:"; diff "$work/oracle.yaml" "$work/tvxctl.yaml" | head -20
fi

time_runs() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" > /dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000 ))
}
t_tvx=$(time_runs "$tvxctl" resources test-definition "$work/definition.yaml" -i "$work/inputs.yaml")
t_go=$(time_runs "$work/oracle" -bench "$work/case.json")
echo "tvxctl test-definition: ${t_tvx} us per run"
echo "reference oracle:       ${t_go} us per run"
awk -v a="$t_tvx" -v b="$t_go" 'BEGIN { printf "ratio tvxctl/oracle: %.2f\n", a / b }'
