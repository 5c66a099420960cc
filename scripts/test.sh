#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL server and runs
# every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh
pgdir=$(mktemp -d /tmp/vexmir-pg.XXXXXX)
trap 'bash "$root/scripts/pg-test-server.sh" stop "$pgdir"' EXIT
# A server that does not start stops the run here (eval alone would hide the failure).
pgenv=$(bash "$root/scripts/pg-test-server.sh" start "$pgdir")
eval "$pgenv"
export QT_QPA_PLATFORM=offscreen
cd build
log=$(mktemp)
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" | tee "$log" || status=$?
# CI always runs the server paths: a server test that skipped fails the run.
if [ "${VEXMIR_REQUIRE_PG_TESTS:-}" = 1 ] || [ "${CI:-}" = true ]; then
    if grep -E -- '- tst_[A-Za-z0-9_]+_pg \(Skipped\)' "$log"; then
        echo "server tests were skipped: the PostgreSQL test server did not answer" >&2
        status=1
    fi
fi
rm -f "$log"
exit "$status"
