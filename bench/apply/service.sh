# Sourced by the apply benchmarks: a work directory that goes away on exit,
# and start_service SERVICE, which starts bench/apply's service there and
# sets `port` once it listens.
work=$(mktemp -d)
service_pid=
cleanup() {
  [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_service() {
  "$1" >"$work/port" &
  service_pid=$!
  for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
  port=$(cat "$work/port")
}
