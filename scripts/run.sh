#!/usr/bin/env bash
# Installs what is missing, builds what it starts and starts the program. The
# edition is the network hospital's unless VEXMIR_EDITION is "main" or "agency".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The three programs with their templates and the network hospital's
# installation folder; the tests and benchmarks are left to scripts/test.sh.
bash scripts/build.sh vexmir vexmir-main vexmir-agency vexmir_network_folder
# The network hospital's installation has a program folder of its own, without
# the year template, which its first run takes from the main hospital's package.
case "${VEXMIR_EDITION:-network}" in
    main) exe=bin/vexmir-main ;;
    agency) exe=bin/vexmir-agency ;;
    *) exe=bin-network/vexmir ;;
esac
exec build/$exe "$@"
