#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then builds into
# build/ (or the folder given as $BUILD_DIR). Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxcb1-dev unifont libgtest-dev libgmock-dev
          libbenchmark-dev libstb-dev xvfb xdotool imagemagick desktop-file-utils python3-xlib strace
          libsystemd-dev dbus-daemon python3-dbus python3-gi
          openbox x11-utils
          libboost-dev libqrcodegencpp-dev zbar-tools chromium python3-websocket curl)
source tools/packages.sh
install_packages "${packages[@]}"

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
