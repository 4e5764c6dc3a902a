#!/usr/bin/env bash
# The Windows build in one command, on Debian: installs what it needs (mingw-w64, wine, the
# GoogleTest sources, ...), cross-compiles momiro.exe and the tests into build-win/ (or
# $BUILD_DIR), runs every Windows test under wine (the unit tests, the scenario scripts, the
# serial path against the Linux momiro-box on a pseudo-terminal, the window under Xvfb),
# writes dist/momiro-VERSION-windows-x64.zip and checks the unpacked zip in an empty folder.
# Exits non-zero when anything fails. Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

# The Windows build, and the Linux momiro-box for the serial test (SDL2 and X11 only so that
# the Linux configure step passes).
packages=(cmake make g++-mingw-w64-x86-64-posix wine64 googletest unifont libstb-dev xvfb xdotool
          imagemagick zip unzip build-essential pkg-config libsdl2-dev libx11-dev libxcb1-dev
          openbox x11-utils)
source tools/packages.sh
install_packages "${packages[@]}"

build=$(realpath -m "${BUILD_DIR:-build-win}")
host=$build/host
mkdir -p "$build"
echo "== the Linux momiro-box ($host)"
cmake -S . -B "$host" -DMOMIRO_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target momiro-box -j"$(nproc)" >/dev/null

# One wine session for everything: Xvfb first, because wine takes the screen's size from the
# display its server starts on (without one it fixes 1024 x 768), then a wineserver that stays
# up, so each start of a program costs well under a second instead of several. A crash exits
# non-zero at once (no debugger dialog waiting under Xvfb).
export WINEPREFIX=$build/.wine WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
session=$(mktemp -d)
xvfb_pid=
finish() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$session/display" ] && break; sleep 0.1; done
[ -s "$session/display" ] || { echo "Xvfb did not start"; cat "$session/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$session/display")"
# The server's helpers (services, explorer) outlive the first program: started here with
# their output away, so they hold no test's output pipe open. A server of this prefix left
# from an earlier run may sit on another display, so it goes first.
# The server needs the prefix's folder; the first program in it fills it (10-20 s).
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p >"$session/wineserver.log" 2>&1
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
# wine's desktop process, held on this display for the whole session: otherwise the first
# window starts it on the private Xvfb of the window test, and the programs that start while
# that Xvfb goes away end with status 1.
wine explorer /desktop >/dev/null 2>&1 </dev/null &

echo "== build ($build)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DMOMIRO_WERROR=ON \
  -DMOMIRO_HOST_BOX="$host/momiro-box" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== tests under wine"
# Now and then wine fails to start a program at all when many start at once (the test ends
# in a hundredth of a second with status 1 and no output of its own): a test that fails is
# run once more, and one that fails twice fails the build. At most eight at a time.
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure -j"$jobs" --repeat until-pass:2

echo "== package"
version=$(sed -n 's/^project(momiro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=momiro-$version-windows-x64
stage=$build/package
rm -rf "$stage"
mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/momiro.exe" "$build/momiro.exe"
cp /usr/share/unifont/unifont_jp.hex packaging/KIATU.TXT LICENSE "$stage/"
[ -f packaging/FONT-LICENSE.txt ] && cp packaging/FONT-LICENSE.txt "$stage/"
if [ -f docs/guide-ja.md ]; then
  cp docs/guide-ja.md "$stage/"
  [ -d docs/images ] && mkdir "$stage/images" && cp docs/images/*.png "$stage/images/"
fi
rm -f "dist/$name.zip"
(cd "$stage" && zip -q -X -r "$repo/dist/$name.zip" .)
unzip -l "dist/$name.zip"

echo "== the zip, unpacked in an empty folder"
unpacked=$session/unpacked
mkdir "$unpacked"
unzip -q "dist/$name.zip" -d "$unpacked"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$repo/tools/wine_run.sh" "$unpacked/momiro.exe" >"$session/momiro"
chmod +x "$session/momiro"
tests/run_scenarios.sh "$session/momiro" tests/scenarios
tests/window_xvfb.sh "$session/momiro"
# Without its font the program says so in one line and ends.
mkdir "$session/nofont"
cp "$unpacked/momiro.exe" "$session/nofont/"
if (cd "$session/nofont" && "$repo/tools/wine_run.sh" "$session/nofont/momiro.exe" --demo) >"$session/nofont.out" 2>&1; then
  echo "FAIL: momiro.exe without its font did not fail"; exit 1
fi
[ "$(wc -l <"$session/nofont.out")" -eq 1 ] && grep -q unifont_jp.hex "$session/nofont.out" ||
  { echo "FAIL: without its font:"; cat "$session/nofont.out"; exit 1; }
echo "without the font: $(cat "$session/nofont.out")"
echo "== dist/$name.zip"
