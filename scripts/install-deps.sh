#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the program and the tests need.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
          libqt6sql6-psql libzip-dev libsodium-dev libsqlite3-dev fonts-thai-tlwg postgresql
          xvfb xauth x11-utils mdbtools mdbtools-dev zip unzip poppler-utils python3 sqlite3
          libpq-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
