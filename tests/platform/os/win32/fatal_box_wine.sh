#!/usr/bin/env bash
# The error that ends momiro.exe where nobody would see its line (a double click: no
# console, standard error going nowhere) comes up in a message box; with standard error in
# a file or a pipe, or with --headless, only the line. So do --help and --version, whose
# text goes to standard output. Under wine, standard streams on
# /dev/null stand for the double click; the box is found by its title with xdotool.
# Usage: fatal_box_wine.sh MOMIRO-WINE   (exits 77, skipped, without xdotool or a display)
set -u
momiro=$(realpath "$1")
command -v xdotool >/dev/null || { echo "skipped: no xdotool"; exit 77; }
work=$(mktemp -d)
source "$(dirname "$0")/../../../../tools/harness/window_session.sh"
trap close_window_session EXIT
# A display and a wine of the test's own, whatever else runs.
command -v Xvfb >/dev/null || { echo "skipped: no Xvfb"; exit 77; }
use_private_wine "$momiro"
start_xvfb 1024x768x24 || exit 1
failed=0
fail() { echo "FAIL fatal_box_wine: $*"; failed=1; }

# The box of a program started with nothing to show its line: it must come, say "momiro",
# and end the program with its status once closed.
expect_box() {  # expected status, arguments...
  local expected=$1 box= status
  shift
  (cd "$work" && exec "$momiro" "$@") </dev/null >/dev/null 2>&1 &
  app_pid=$!
  if await_message_box "$app_pid"; then
    close_message_box "$app_pid" || { fail "momiro.exe $*: still running after the box was closed"; kill "$app_pid"; }
  else
    fail "momiro.exe $*: no message box"
    kill "$app_pid" 2>/dev/null
  fi
  wait "$app_pid"
  status=$?
  app_pid=
  [ -z "$box" ] || [ "$status" -eq "$expected" ] || fail "momiro.exe $*: status $status, expected $expected"
  [ -n "$box" ] && echo "momiro.exe $*: a message box, then status $status"
}
expect_box 2 --bad-option
expect_box 2 missing.csv
expect_box 0 --help
expect_box 0 --version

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

# --help and --version read in a file: the text, no box.
for option in --help --version; do
  (cd "$work" && timeout 20 "$momiro" "$option" </dev/null >"$work/out" 2>/dev/null)
  status=$?
  [ "$status" -eq 0 ] && grep -q "momiro" "$work/out" || fail "$option with standard output in a file: status $status"
done

[ "$failed" -eq 0 ] && echo "ok   fatal_box_wine"
exit "$failed"
