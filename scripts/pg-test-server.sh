#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server on loopback for the tests and prints the
# environment that points the tests at it. PostgreSQL refuses to run as root, so
# the server runs as the postgres user from a folder of its own.
# Usage: eval "$(bash scripts/pg-test-server.sh start DIR)"; bash scripts/pg-test-server.sh stop DIR
set -euo pipefail
action=$1
dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
run_as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case "$action" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    port=$(( 20000 + RANDOM % 20000 ))
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf '%s\n' "$password" >"$dir/pw"
    [ "$(id -u)" = 0 ] && chown postgres "$dir/pw"
    run_as_pg "$bindir/initdb" -D "$dir/data" -U vexmir --pwfile="$dir/pw" -A scram-sha-256 \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    run_as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    PGPASSWORD=$password "$bindir/psql" -h 127.0.0.1 -p "$port" -U vexmir -d postgres -q \
        -c "CREATE DATABASE vexmir" >/dev/null
    echo "export VEXMIR_PG_HOST=127.0.0.1 VEXMIR_PG_PORT=$port VEXMIR_PG_USER=vexmir VEXMIR_PG_PASSWORD=$password VEXMIR_PG_DATABASE=vexmir"
    ;;
stop)
    [ -d "$dir/data" ] && run_as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
