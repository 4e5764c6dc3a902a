#!/usr/bin/env bash
# Builds the Debian package dist/momiro_VERSION_amd64.deb: installs what building and
# packaging need (tools/setup.sh's packages, then desktop-file-utils, dpkg-dev for
# dpkg-shlibdeps, fakeroot, pandoc for the guide's HTML page), configures a Release build without tests in build-deb/ (or
# $BUILD_DIR), validates the desktop entries and runs `cpack -G DEB` there.
#   sudo apt install ./dist/momiro_VERSION_amd64.deb    (as root: apt install ./dist/...)
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(desktop-file-utils dpkg-dev fakeroot file pandoc)
source tools/packages.sh
install_packages "${packages[@]}"

build="${BUILD_DIR:-build-deb}"
BUILD_DIR="$build" tools/setup.sh -DCMAKE_BUILD_TYPE=Release -DMOMIRO_TESTS=OFF -DMOMIRO_BENCH=OFF \
  -DMOMIRO_FUZZ=OFF -DMOMIRO_SANITIZE=OFF -DMOMIRO_WERROR=ON

tools/check/check_desktop.sh packaging

rm -f "$build"/momiro_*.deb
(cd "$build" && cpack -G DEB)
mkdir -p dist
cp "$build"/momiro_*.deb dist/
for deb in "$build"/momiro_*.deb; do
  echo "== dist/$(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Architecture Section Depends
done
