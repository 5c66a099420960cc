#!/usr/bin/env bash
# Configures and builds into build/ (through ccache when it is installed): the
# targets named as arguments, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
targets=()
if [ $# -gt 0 ]; then
    targets=(--target "$@")
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build --parallel "${VEXMIR_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
