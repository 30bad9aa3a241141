#!/usr/bin/env bash
# Installs, with apt-get and only when missing, every Debian package that the build,
# the tests and the game need. Safe to run again: it does nothing once all are present.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
  libboost-dev libssl-dev
  postgresql-15 libpq-dev haproxy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
