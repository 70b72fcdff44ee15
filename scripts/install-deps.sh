#!/usr/bin/env bash
# Installs every Debian package carcity needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libglm-dev nlohmann-json3-dev
  libsqlite3-dev zlib1g-dev libenet-dev libmsgpack-cxx-dev libsodium-dev libhiredis-dev redis-server libimgui-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libepoxy-dev libstb-dev
  xvfb xauth libgl1-mesa-dri
  clang-14 libclang-rt-14-dev
  gnuplot-nox  # scripts/plot-telemetry.sh
  dpkg-dev desktop-file-utils appstream systemd  # the packages and their checks (tests/package)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
