#!/usr/bin/env bash
# A cluster on this machine: a throwaway PostgreSQL, three vanguard-server nodes on loopback
# ports over it, and HAProxy in front of them (deploy/haproxy.cfg) with the nodes' /health as
# its check. Games point at the balancer's URL, which `up` prints on its last line.
#
#   scripts/cluster.sh up       start it all (or what of it is not running) and print the URL
#   scripts/cluster.sh status   what runs, each node's health, and the URL
#   scripts/cluster.sh down     stop it all and delete its folder, database included
#
# Settings (environment):
#   VANGUARD_CLUSTER_DIR  the cluster's folder (default /tmp/vanguard-cluster-$USER); the
#                         postgres user must be able to enter it when run as root
#   VANGUARD_SERVER       the vanguard-server program (default build/vanguard-server)
#   VANGUARD_NODE_ARGS    more flags for every node (vanguard-server --help)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${VANGUARD_CLUSTER_DIR:-/tmp/vanguard-cluster-$(id -un)}"
server="${VANGUARD_SERVER:-$root/build/vanguard-server}"
nodes=3  # deploy/haproxy.cfg names three
pg="$root/scripts/pg-throwaway.sh"

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

say() { echo "cluster: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

# The HTTP status of a GET on loopback, or 000 when nothing answers within two seconds.
http_status() {
  local port="$1" path="$2" line=""
  if exec 3<>"/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$path" >&3
    IFS= read -r -t 2 line <&3 || true
    exec 3>&-
  fi
  line="${line#HTTP/1.? }"
  echo "${line:0:3}" | grep -E '^[0-9]{3}$' || echo 000
}

# Whether the pid in that file runs the program named.
alive() {
  local file="$1" name="$2" pid
  [ -f "$file" ] || return 1
  pid="$(cat "$file")"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$name"
}

# Stops the process in that file: TERM, then KILL after ten seconds.
stop_pid() {
  local file="$1" name="$2" pid i
  if alive "$file" "$name"; then
    pid="$(cat "$file")"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 100); do
      alive "$file" "$name" || break
      sleep 0.1
    done
    if alive "$file" "$name"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$file"
}

# Waits up to `seconds` for GET path on the port to answer 200.
wait_healthy() {
  local port="$1" seconds="$2" i
  for i in $(seq 1 $((seconds * 10))); do
    [ "$(http_status "$port" /health)" = 200 ] && return 0
    sleep 0.1
  done
  return 1
}

free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  fail "no free loopback port found"
}

start_node() {
  local n="$1" uri="$2" log="$dir/node$n.log" port="" i
  # The node picks its own free port and says which in its log.
  : >"$log"
  # Behind the balancer every client has its address: the per-address limits are the
  # balancer's to keep (deploy/haproxy.cfg).
  # shellcheck disable=SC2086
  setsid "$server" --listen 127.0.0.1:0 --db "$uri" --max-connections-per-address 0 \
    --login-burst 0 --account-burst 0 ${VANGUARD_NODE_ARGS:-} >>"$log" 2>&1 </dev/null &
  echo $! >"$dir/node$n.pid"
  for i in $(seq 1 100); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -n 1)"
    [ -n "$port" ] && break
    alive "$dir/node$n.pid" vanguard-server || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    cat "$log" >&2
    fail "node $n did not start"
  fi
  echo "$port" >"$dir/node$n.port"
}

up() {
  [ -x "$server" ] || fail "no $server; build it first (make build), or set VANGUARD_SERVER"
  command -v haproxy >/dev/null 2>&1 || fail "haproxy is not installed (scripts/install-deps.sh)"
  mkdir -p "$dir"
  chmod 0711 "$dir"

  say "PostgreSQL in $dir/pg"
  local uri status=0
  uri="$("$pg" start "$dir/pg" | tail -n 1)" || status=$?
  [ "$status" -eq 0 ] || fail "the throwaway PostgreSQL did not start (status $status)"
  echo "$uri" >"$dir/db-uri"
  "$server" init --db "$uri" >&2 || fail "could not create the database"

  local n
  for n in $(seq 1 "$nodes"); do
    if alive "$dir/node$n.pid" vanguard-server; then continue; fi
    start_node "$n" "$uri"
  done
  for n in $(seq 1 "$nodes"); do
    wait_healthy "$(cat "$dir/node$n.port")" 30 || {
      tail -n 20 "$dir/node$n.log" >&2
      fail "node $n is not healthy"
    }
    say "node $n on http://127.0.0.1:$(cat "$dir/node$n.port") (log $dir/node$n.log)"
  done

  if ! alive "$dir/haproxy.pid" haproxy; then
    local tries=0 servers=()
    for n in $(seq 1 "$nodes"); do servers+=("127.0.0.1:$(cat "$dir/node$n.port")"); done
    while :; do
      free_port >"$dir/port"
      if VANGUARD_CLUSTER_DIR="$dir" VANGUARD_BIND="127.0.0.1:$(cat "$dir/port")" \
        VANGUARD_NODE1="${servers[0]}" VANGUARD_NODE2="${servers[1]}" \
        VANGUARD_NODE3="${servers[2]}" \
        haproxy -D -f "$root/deploy/haproxy.cfg" >"$dir/haproxy.log" 2>&1; then
        break
      fi
      tries=$((tries + 1))
      [ "$tries" -lt 5 ] || {
        cat "$dir/haproxy.log" >&2
        fail "haproxy did not start"
      }
    done
  fi
  wait_healthy "$(cat "$dir/port")" 30 || fail "the balancer does not reach a healthy node"
  say "balancer on http://127.0.0.1:$(cat "$dir/port"); games: build/vanguard --server URL"
  echo "http://127.0.0.1:$(cat "$dir/port")"
}

status() {
  local n code running=0
  if "$pg" status "$dir/pg" >/dev/null 2>&1; then
    echo "postgresql: running ($(cat "$dir/db-uri" 2>/dev/null))"
  else
    echo "postgresql: stopped"
    running=1
  fi
  for n in $(seq 1 "$nodes"); do
    if alive "$dir/node$n.pid" vanguard-server; then
      code="$(http_status "$(cat "$dir/node$n.port")" /health)"
      echo "node $n: running on 127.0.0.1:$(cat "$dir/node$n.port"), health $code"
    else
      echo "node $n: stopped"
      running=1
    fi
  done
  if alive "$dir/haproxy.pid" haproxy; then
    echo "haproxy: running, health $(http_status "$(cat "$dir/port")" /health)"
    echo "http://127.0.0.1:$(cat "$dir/port")"
  else
    echo "haproxy: stopped"
    running=1
  fi
  return "$running"
}

down() {
  local n
  stop_pid "$dir/haproxy.pid" haproxy
  for n in $(seq 1 "$nodes"); do stop_pid "$dir/node$n.pid" vanguard-server; done
  if [ -d "$dir/pg" ]; then "$pg" remove "$dir/pg"; fi
  # Only what up made: the folder may have been given, and hold more.
  rm -f "$dir"/node*.log "$dir"/node*.port "$dir"/haproxy.log "$dir/port" "$dir/db-uri"
  rmdir "$dir" 2>/dev/null || true
  say "stopped; $dir is gone"
}

[ $# -eq 1 ] || usage
case "$1" in
  up) up ;;
  status) status ;;
  down) down ;;
  -h | --help | help) usage ;;
  *) usage ;;
esac
