#!/usr/bin/env bash
# The demo by double click: momiro-demo.exe, unpacked beside momiro.exe in a folder on a
# Japanese desktop, is a Windows program without a console (as momiro.exe is), starts
# momiro.exe of its folder with --demo (and what it was given itself) in the folder it
# was started in, and ends; without momiro.exe beside it, it says so in a message box.
# Usage: demo_launcher_wine.sh MOMIRO.EXE MOMIRO-DEMO.EXE   (exits 77, skipped, without
# Xvfb, xdotool or the mingw objdump)
set -u
momiro=$(realpath "$1")
launcher=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
source "$here/../../../tools/harness/window_session.sh"
trap close_window_session EXIT
failed=0
fail() { echo "FAIL demo_launcher_wine: $*"; failed=1; }

for exe in "$momiro" "$launcher"; do
  x86_64-w64-mingw32-objdump -p "$exe" | grep -q '^Subsystem.*(Windows GUI)' ||
    fail "$(basename "$exe") is not a Windows GUI program (a console window would open)"
done

# A wine of the test's own, made from the prefix beside the build's programs.
use_private_wine "$momiro"
start_xvfb 1400x900x24 || exit 1
folder=$work/ユーザー/先生/デスクトップ/momiro-1.0
mkdir -p "$folder"
cp "$momiro" "$launcher" "$folder/"
run_launcher() { (cd "$folder" && timeout 30 "$here/../../../tools/harness/wine_run.sh" "$folder/momiro-demo.exe" "$@") </dev/null >"$work/out" 2>&1; }

# Started as Explorer starts it (in its own folder), with and without an argument of its own.
for args in "" "--scale 1"; do
  # shellcheck disable=SC2086
  run_launcher $args
  status=$?
  [ "$status" -eq 0 ] || fail "momiro-demo.exe $args: status $status"
  win=
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name '^温度と気圧' 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    fail "momiro-demo.exe $args: no window of momiro.exe"
    continue
  fi
  app_pid=$(xdotool getwindowpid "$win")
  command=$(tr '\0' ' ' <"/proc/$app_pid/cmdline" | sed 's/ *$//')
  want="Z:$(tr / '\\' <<<"$folder")\\momiro.exe --demo${args:+ $args}"
  [ "$command" = "$want" ] || fail "momiro-demo.exe $args started '$command', not '$want'"
  [ "$(readlink "/proc/$app_pid/cwd")" = "$folder" ] || fail "momiro-demo.exe $args: momiro.exe runs in $(readlink "/proc/$app_pid/cwd")"
  echo "momiro-demo.exe $args: a window of '$command'"
  kill "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  app_pid=
done

# Alone: a message box says momiro.exe cannot be started.
rm "$folder/momiro.exe"
(cd "$folder" && exec "$here/../../../tools/harness/wine_run.sh" "$folder/momiro-demo.exe") </dev/null >/dev/null 2>&1 &
app_pid=$!
if ! await_message_box "$app_pid"; then
  fail "momiro-demo.exe without momiro.exe: no message box"
else
  close_message_box "$app_pid" || { fail "momiro-demo.exe without momiro.exe: still running after the box was closed"; kill "$app_pid"; }
  wait "$app_pid"
  status=$?
  [ "$status" -eq 1 ] || fail "momiro-demo.exe without momiro.exe: status $status after the box"
  echo "momiro-demo.exe without momiro.exe: a message box, then status $status"
fi
app_pid=
[ "$failed" -eq 0 ] && echo "ok   demo_launcher_wine"
exit "$failed"
