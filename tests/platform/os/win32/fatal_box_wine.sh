#!/usr/bin/env bash
# The error that ends momiro.exe where nobody would see its line (a double click: no
# console, standard error going nowhere) comes up in a message box; with standard error in
# a file or a pipe, or with --headless, only the line. Under wine, standard streams on
# /dev/null stand for the double click; the box is found by its title with xdotool.
# Usage: fatal_box_wine.sh MOMIRO-WINE   (exits 77, skipped, without xdotool or a display)
set -u
momiro=$(realpath "$1")
command -v xdotool >/dev/null || { echo "skipped: no xdotool"; exit 77; }
work=$(mktemp -d)
xvfb_pid=; app_pid=
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
# tools/windows.sh runs every test on its Xvfb; alone, the test starts one.
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "skipped: no Xvfb"; exit 77; }
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
fi
failed=0
fail() { echo "FAIL fatal_box_wine: $*"; failed=1; }

# The box of a program started with nothing to show its line: it must come, say "momiro",
# and end the program with its status once closed.
expect_box() {  # expected status, arguments...
  local expected=$1 box= status
  shift
  (cd "$work" && exec "$momiro" "$@") </dev/null >/dev/null 2>&1 &
  app_pid=$!
  for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^momiro$' 2>/dev/null | head -1) && [ -n "$box" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$box" ]; then
    fail "momiro.exe $*: no message box"
  else
    # Return presses OK once the box has the focus (it may still be mapping).
    for _ in $(seq 100); do
      kill -0 "$app_pid" 2>/dev/null || break
      xdotool windowfocus "$box" key Return 2>/dev/null
      sleep 0.1
    done
  fi
  kill -0 "$app_pid" 2>/dev/null && { fail "momiro.exe $*: still running after the box was closed"; kill "$app_pid"; }
  wait "$app_pid"
  status=$?
  app_pid=
  [ -z "$box" ] || [ "$status" -eq "$expected" ] || fail "momiro.exe $*: status $status, expected $expected"
  [ -n "$box" ] && echo "momiro.exe $*: a message box, then status $status"
}
expect_box 2 --bad-option
expect_box 2 missing.csv

# Someone reads the line: no box (a box would hold the program until the time limit).
expect_line() {  # label, expected status, redirection of standard error, arguments...
  local label=$1 expected=$2 status
  shift 2
  (cd "$work" && timeout 20 "$momiro" "$@" </dev/null >/dev/null 2>"$work/err")
  status=$?
  [ "$status" -eq "$expected" ] || fail "$label: status $status, expected $expected"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^momiro: " "$work/err" || fail "$label: not the one line"
}
expect_line "standard error in a file" 2 --bad-option
(cd "$work" && timeout 20 "$momiro" --bad-option 2>&1 </dev/null | cat >"$work/err")
grep -q "^momiro: unknown option" "$work/err" || fail "standard error in a pipe: not the line"
(cd "$work" && timeout 20 "$momiro" --headless --bad-option </dev/null >/dev/null 2>&1)
[ $? -eq 2 ] || fail "--headless with streams on /dev/null: a box or the wrong status"

[ "$failed" -eq 0 ] && echo "ok   fatal_box_wine"
exit "$failed"
