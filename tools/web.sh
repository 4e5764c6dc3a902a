#!/usr/bin/env bash
# The program as a page: installs what it needs on a fresh Debian machine (emscripten,
# chromium, node, ...), builds it with Debian's emscripten into build-web/, writes
# dist/momiro-web-1.0.zip (index.html, the scripts, the wasm, the guide) and runs the web
# build's tests (every scenario script through the wasm program under node, and the page in
# headless chromium with a fake serial port playing the box). Exits non-zero on a failure.
#
#   tools/web.sh            everything
#   tools/web.sh build      build and zip only
#   tools/web.sh test       the tests of what was built
#
# The browser tests compare the page's screens with the desktop program's screenshots of the
# same scenario: the native program is taken from $NATIVE (default build/momiro), and built
# into build-web-native/ when it is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-all}"
build="${BUILD_DIR:-build-web}"
version=$(sed -n 's/^project(momiro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

packages=(emscripten nodejs chromium python3-websocket zip pandoc cmake make unifont libstb-dev python3)
source tools/packages.sh
install_packages "${packages[@]}"
# Debian's emscripten finds its node modules only here (the machine's own node looks elsewhere).
export NODE_PATH=/usr/share/nodejs
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ "$what" = all ] || [ "$what" = build ]; then
  emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOMIRO_LTO=OFF -DMOMIRO_WERROR=ON >/dev/null
  cmake --build "$build" -j"$jobs" --target momiro momiro-node guide_html
  site="$build/site"
  rm -rf "$site" && mkdir -p "$site/guide"
  cp packaging/web/index.html packaging/web/page.js src/platform/os/web/momiro-storage.js \
     "$build/momiro.js" "$build/momiro.wasm" "$site/"
  cp -r "$build/guide/." "$site/guide/"
  mkdir -p dist
  zipfile="$PWD/dist/momiro-web-$version.zip"
  rm -f "$zipfile"
  (cd "$site" && zip -qr "$zipfile" .)
  echo "web: dist/momiro-web-$version.zip"
fi

if [ "$what" = all ] || [ "$what" = test ]; then
  native="${NATIVE:-build/momiro}"
  if [ ! -x "$native" ]; then
    BUILD_DIR=build-web-native tools/setup.sh -DMOMIRO_TESTS=OFF
    native=build-web-native/momiro
  fi
  MOMIRO_NATIVE="$(realpath "$native")" ctest --test-dir "$build" --output-on-failure
fi
