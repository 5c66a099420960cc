#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. The edition is the
# network hospital's unless VEXMIR_EDITION is "main" or "agency".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
case "${VEXMIR_EDITION:-network}" in
    main) exe=vexmir-main ;;
    agency) exe=vexmir-agency ;;
    *) exe=vexmir ;;
esac
exec build/bin/$exe "$@"
