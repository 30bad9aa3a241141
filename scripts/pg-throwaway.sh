#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder of its own, for the tests, CI and a cluster
# on one machine. Nothing is assumed running and nothing outside DIR is touched.
#
#   pg-throwaway.sh start DIR    create the cluster in DIR when it is not there yet (or
#                                start it again on the port it had) and print, on the last
#                                line of its output, the libpq URI of its `vanguard`
#                                database
#   pg-throwaway.sh stop DIR     stop it; its data stays for another start
#   pg-throwaway.sh status DIR   exit 0 when it runs
#   pg-throwaway.sh remove DIR   stop it and delete DIR
#
# As root the server runs as the `postgres` user (runuser, or su); otherwise as the user who
# runs the script. It listens on a free loopback port and on a Unix socket in DIR/run, which
# only the server's user may open. Over TCP every login needs a password: the `vanguard`
# role's is random, kept in DIR/pgpass (readable by the caller alone), and the URI names
# that file rather than holding the password. Exit status 77: PostgreSQL's server programs
# are not installed (tests take it as "skip").
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|status|remove DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
command="$1"
case "$2" in
  /*) dir="$2" ;;
  *) dir="$PWD/$2" ;;
esac
data="$dir/data"
run="$dir/run"

find_bindir() {
  if [ -n "${PG_BINDIR:-}" ] && [ -x "$PG_BINDIR/initdb" ]; then
    echo "$PG_BINDIR"
    return
  fi
  local initdb
  # A link to initdb leads to the folder of the other server programs.
  if initdb="$(command -v initdb 2>/dev/null)" && initdb="$(readlink -f "$initdb")" &&
    [ -x "$(dirname "$initdb")/pg_ctl" ] && [ -x "$(dirname "$initdb")/psql" ]; then
    dirname "$initdb"
    return
  fi
  # Debian keeps the server programs out of PATH, one folder per major version.
  local candidate
  candidate="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
  if [ -n "$candidate" ] && [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ] &&
    [ -x "$candidate/psql" ]; then
    echo "$candidate"
  fi
}

bindir="$(find_bindir)"
if [ -z "$bindir" ]; then
  echo "PostgreSQL's server programs (initdb, pg_ctl) are not installed;" \
    "install postgresql-15 (scripts/install-deps.sh) or set PG_BINDIR" >&2
  exit 77
fi

# Runs a command as the cluster's user.
as_server() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
  elif command -v runuser >/dev/null 2>&1; then
    runuser -u postgres -- "$@"
  else
    su postgres -s /bin/sh -c "$(printf '%q ' "$@")"
  fi
}

pg_ctl_() {
  as_server "$bindir/pg_ctl" -D "$data" "$@"
}

running() {
  [ -f "$data/PG_VERSION" ] && pg_ctl_ status >/dev/null 2>&1
}

# Percent-encodes a path for the query part of a URI.
uri_encode() {
  local s="$1" out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c="${s:i:1}"
    case "$c" in
      [A-Za-z0-9/._~-]) out+="$c" ;;
      *) out+="$(printf '%%%02X' "'$c")" ;;
    esac
  done
  printf '%s' "$out"
}

print_uri() {
  local port
  port="$(cat "$dir/port")"
  echo "postgresql://vanguard@127.0.0.1:$port/vanguard?passfile=$(uri_encode "$dir/pgpass")"
}

port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! port_taken "$port"; then
      echo "$port"
      return
    fi
  done
  echo "no free loopback port found" >&2
  exit 1
}

# Starts the server on the port in DIR/port. Fails when the port was taken meanwhile.
start_server() {
  local port
  port="$(cat "$dir/port")"
  # fsync stays on: the tests count on acknowledged writes surviving a crash.
  pg_ctl_ -w -t 60 -l "$run/postgresql.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $run -c unix_socket_permissions=0700 -c max_connections=300" \
    start >/dev/null
}

create() {
  mkdir -p "$dir"
  chmod 0711 "$dir"
  # What a start that failed half way left behind is ours to clear.
  rm -rf "$data" "$run"
  mkdir -p "$run" "$data"
  chmod 0700 "$run" "$data"
  if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
      echo "there is no postgres user to run the server as (install postgresql-15)" >&2
      exit 1
    fi
    chown postgres: "$run" "$data"
    if ! as_server test -x "$dir" 2>/dev/null; then
      echo "the postgres user cannot reach $dir; choose a folder it may enter (such as one in /tmp)" >&2
      exit 1
    fi
  fi
  local password
  password="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  (umask 077 && printf '*:*:vanguard:vanguard:%s\n' "$password" >"$dir/pgpass")

  # The socket is open to the server's user alone (its folder and its mode), so it needs no
  # password; over TCP every role needs one, and the superuser has none.
  as_server "$bindir/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }

  local tries=0
  while :; do
    pick_port >"$dir/port"
    if start_server; then
      break
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 5 ]; then
      as_server cat "$run/postgresql.log" >&2 || true
      exit 1
    fi
  done

  # The password goes in on standard input, never on a command line that others can see.
  printf "CREATE ROLE vanguard LOGIN PASSWORD '%s';\nCREATE DATABASE vanguard OWNER vanguard;\n" \
    "$password" | as_server "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$run" -p "$(cat "$dir/port")" \
    -U postgres -d postgres >/dev/null || {
    pg_ctl_ -w -m immediate stop >/dev/null 2>&1 || true
    exit 1
  }
}

case "$command" in
  start)
    if [ -f "$data/PG_VERSION" ]; then
      running || start_server || {
        as_server tail -n 20 "$run/postgresql.log" >&2 || true
        exit 1
      }
    else
      create
    fi
    print_uri
    ;;
  stop)
    if running; then
      pg_ctl_ -w -t 60 -m fast stop >/dev/null
    fi
    ;;
  status)
    running
    ;;
  remove)
    if running; then
      pg_ctl_ -w -t 60 -m immediate stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    usage
    ;;
esac
