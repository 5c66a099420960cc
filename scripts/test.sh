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
ctest --output-on-failure --parallel "$(nproc)" "$@"
