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
          imagemagick zip unzip build-essential pkg-config libsdl2-dev libx11-dev libxcb1-dev pandoc python3
          openbox x11-utils python3-xlib locales
          libboost-dev libqrcodegencpp-dev zbar-tools chromium python3-websocket curl)
source tools/packages.sh
install_packages "${packages[@]}"
# The Japanese locale, under which wine's programs have the ANSI code page of a Japanese PC
# (932): the test of Japanese paths runs under it.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  echo "Generating the locale ja_JP.UTF-8"
  sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

build=$(realpath -m "${BUILD_DIR:-build-win}")
host=$build/host
mkdir -p "$build"
echo "== the Linux momiro-box ($host)"
cmake -S . -B "$host" -DMOMIRO_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target momiro-box -j"$(nproc)" >/dev/null

# A wine server for the tests that share the build's prefix (the unit tests, the scenario
# scripts, the line), which stays up, so each start of a program costs well under a second
# instead of several, with wine's desktop on an Xvfb of its own (the unit test of the window
# opens one). Every test that shows a window starts a display and a wine of its own
# (tools/harness/window_session.sh), as it does when run alone with ctest -R. A crash exits non-zero
# at once (no debugger dialog waiting under Xvfb).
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
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$session/display" >"$session/xvfb.log" 2>&1 &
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
wine explorer /desktop >/dev/null 2>&1 </dev/null &

echo "== build ($build)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DMOMIRO_WERROR=ON \
  -DMOMIRO_HOST_BOX="$host/momiro-box" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== tests under wine"
# Each test once: one that fails fails the build. At most eight at a time.
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure -j"$jobs"

echo "== package"
version=$(sed -n 's/^project(momiro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=momiro-$version-windows-x64
stage=$build/package
rm -rf "$stage"
mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/momiro.exe" "$build/momiro.exe"
# The demo by double click.
x86_64-w64-mingw32-strip -o "$stage/momiro-demo.exe" "$build/momiro-demo.exe"
# The font is inside momiro.exe; its licence comes along.
cp packaging/KIATU.TXT LICENSE "$stage/"
[ -f packaging/FONT-LICENSE.txt ] && cp packaging/FONT-LICENSE.txt "$stage/"
# The guide as the page a teacher double-clicks (guide-ja.html, its pictures in images/ beside
# it) and its Markdown source.
cp docs/guide-ja.md "$stage/"
mkdir "$stage/images" && cp docs/images/*.png "$stage/images/"
tools/gen/render_guide.sh docs/guide-ja.md "$stage/guide-ja.html"
rm -f "dist/$name.zip"
(cd "$stage" && zip -q -X -r "$repo/dist/$name.zip" .)
unzip -l "dist/$name.zip"

echo "== the zip, unpacked in an empty folder"
unpacked=$session/unpacked
mkdir "$unpacked"
unzip -q "dist/$name.zip" -d "$unpacked"
for f in momiro.exe momiro-demo.exe KIATU.TXT LICENSE FONT-LICENSE.txt guide-ja.html guide-ja.md images/main.png; do
  [ -f "$unpacked/$f" ] || { echo "FAIL: the zip holds no $f"; exit 1; }
done
# The page in a browser, as unpacked (skipped, status 77, without chromium).
tools/check/check_guide_html.sh "$unpacked/guide-ja.html" "$unpacked/guide-ja.md" || [ $? -eq 77 ]
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$repo/tools/harness/wine_run.sh" "$unpacked/momiro.exe" >"$session/momiro"
chmod +x "$session/momiro"
tests/run_scenarios.sh "$session/momiro" tests/scenarios
tests/window_xvfb.sh "$session/momiro"
tests/app/win32/demo_launcher_wine.sh "$unpacked/momiro.exe" "$unpacked/momiro-demo.exe"
# momiro.exe alone in an empty folder, as Explorer runs it out of a zip or as it sits on a USB
# stick: its window opens with the Japanese texts (the window test compares the buttons'
# captions with the headless screenshot), and no error is said on standard error.
mkdir "$session/alone"
cp "$unpacked/momiro.exe" "$session/alone/"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$repo/tools/harness/wine_run.sh" "$session/alone/momiro.exe" >"$session/alone-momiro"
chmod +x "$session/alone-momiro"
tests/window_xvfb.sh "$session/alone-momiro"
printf 'start\nprint dialog\nprint frame\n' >"$session/alone/startup.script"
(cd "$session/alone" && "$session/alone-momiro" --script startup.script) >"$session/alone.out" 2>"$session/alone.err"
! grep -q '^momiro:' "$session/alone.err" && grep -q . "$session/alone.out" ||
  { echo "FAIL: momiro.exe alone:"; cat "$session/alone.out" "$session/alone.err"; exit 1; }
echo "momiro.exe alone in an empty folder: its window opened, the start-up screen is $(tail -1 "$session/alone.out")"
echo "== dist/$name.zip"
