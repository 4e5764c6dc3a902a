#!/usr/bin/env bash
# The error that ends momiro.exe where nobody would see its line (a double click) comes up in
# a message box that says it in Japanese, above the English line: a bad option, a recording
# that is missing, that is a folder, that is no recording. The box's texts are read by a
# small Windows program (box-text.exe) under the same wine.
# Usage: fatal_words_wine.sh MOMIRO-WINE BOX-TEXT.EXE   (exits 77, skipped, without xdotool
# or a display)
set -u
momiro=$(realpath "$1")
box_text=$(realpath "$2")
wine_run=$(realpath "$(dirname "$0")/../../../../tools/harness/wine_run.sh")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
source "$(dirname "$0")/../../../../tools/harness/window_session.sh"
trap close_window_session EXIT
# A display and a wine of the test's own, whatever else runs; box-text.exe runs in it too.
use_private_wine "$momiro"
start_xvfb 1024x768x24 || exit 1
failed=0
fail() { echo "FAIL fatal_words_wine: $*"; failed=1; }
mkdir "$work/folder.csv"
printf 'a,b\r\n1,2\r\n' >"$work/foreign.csv"

# momiro.exe with nothing to show its line: its box must say the words (and the English).
expect_words() {  # expected status, words, arguments...
  local expected=$1 words=$2 box= status said=
  shift 2
  (cd "$work" && exec "$momiro" "$@") </dev/null >/dev/null 2>&1 &
  app_pid=$!
  if await_message_box "$app_pid"; then
    for _ in $(seq 50); do
      said=$("$wine_run" "$box_text" 2>/dev/null | tr -d '\r')
      [ -n "$said" ] && break
      sleep 0.1
    done
    [[ "$said" == *"$words"* ]] || fail "momiro.exe $*: the box says '$said', not '$words'"
    [[ "$said" == *"momiro: "* ]] || fail "momiro.exe $*: the box has no English line: '$said'"
    close_message_box "$app_pid" || { fail "momiro.exe $*: still running after the box was closed"; kill "$app_pid"; }
  else
    fail "momiro.exe $*: no message box"
    kill "$app_pid" 2>/dev/null
  fi
  wait "$app_pid"
  status=$?
  app_pid=
  [ -z "$box" ] || [ "$status" -eq "$expected" ] || fail "momiro.exe $*: status $status, expected $expected"
  [ -n "$box" ] && echo "momiro.exe $*: $(printf '%s' "$said" | head -1)"
}
expect_words 2 "知らないオプションです" --bad-option
expect_words 2 "missing.csv: ファイルがありません" missing.csv
expect_words 2 "ファイルではありません（フォルダーです）" folder.csv
expect_words 2 "記録のファイルではありません" --open foreign.csv

[ "$failed" -eq 0 ] && echo "ok   fatal_words_wine"
exit "$failed"
