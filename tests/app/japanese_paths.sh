#!/usr/bin/env bash
# A teacher's paths are Japanese: the user's folder, the desktop, a class's folder and its
# files. Under LANG=ja_JP.UTF-8 (on Windows, under wine: code page 932, the ANSI code page
# of a Japanese PC), from a folder ユーザー/先生/デスクトップ:
# - `記録 1.csv` in `理科` opens by the lone argument (a drop on the program, "open with"),
#   by --open with the relative and the absolute path, and by the lone argument to the
#   program copied into a Japanese folder and started in `理科`;
# - --log-dir 理科記録 makes that folder, and the recording's log, its marker, F12's picture
#   and a script's screenshot have their names in it, on the disk;
# - --com 1=理科/ポート1 reaches momiro-box through a link of that name, and a script named
#   in Japanese is read.
# Usage: japanese_paths.sh MOMIRO MOMIRO-EXECUTABLE MOMIRO-BOX (the program as the tests
# start it, the file itself to copy, the Linux box tool)
set -euo pipefail
momiro=$(realpath "$1")
executable=$(realpath "$2")
box=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/../../tools/harness/window_session.sh"
source "$here/../../tools/harness/box_session.sh"
finish() {
  stop_boxes
  close_window_session
}
trap finish EXIT
# Headless scripts only: no display is needed, and none may be left to a server.
unset DISPLAY
if locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
elif ! is_native "$momiro"; then
  # wine takes the ANSI code page from the locale; without it the test would prove nothing.
  echo "skipped: no ja_JP.UTF-8 locale (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)"
  exit 77
fi
use_private_wine "$momiro"

status=0
fail() { echo "FAIL: $*"; status=1; }

desk=$work/ユーザー/先生/デスクトップ
mkdir -p "$desk/理科" "$work/ユーザー/先生/アプリ"
cp "$here/../scenarios/open_good.saved.csv" "$desk/理科/記録 1.csv"
printf 'start\nprint state SampleCount\nprint title\n' >"$desk/開く.script"

# The copy of the program in a Japanese folder, and how it is started.
copy=$work/ユーザー/先生/アプリ/$(basename "$executable")
cp "$executable" "$copy"
copied=("$copy")
is_native "$momiro" || copied=("$here/../../tools/harness/wine_run.sh" "$copy")

# The opened recording: its three good lines, and its name in the title.
expect_open() {  # label, directory, program..., arguments...
  local label=$1 dir=$2 out code=0
  shift 2
  out=$(cd "$dir" && "$@" 2>"$work/err") || code=$?
  if [ "$code" -ne 0 ]; then
    fail "$label: status $code ($(head -c 300 "$work/err"))"
    return
  fi
  mapfile -t lines <<<"$out"
  [ "${lines[0]:-}" = 2 ] || fail "$label: SampleCount is '${lines[0]:-}', not the file's (3 samples, the last at 2) ($(head -c 300 "$work/err"))"
  [[ "${lines[1]:-}" == *"記録 1.csv"* ]] || fail "$label: the title '${lines[1]:-}' does not name 記録 1.csv"
  [ "$status" -ne 0 ] || echo "ok   $label"
}
expect_open "the lone argument" "$desk" "$momiro" --script 開く.script "理科/記録 1.csv"
expect_open "--open" "$desk" "$momiro" --open "理科/記録 1.csv" --script 開く.script
expect_open "--open with the absolute path" "$desk" "$momiro" --open="$desk/理科/記録 1.csv" --script 開く.script
cp "$desk/開く.script" "$desk/理科/"
expect_open "the lone argument to the program in アプリ, started in 理科" "$desk/理科" "${copied[@]}" \
  --script 開く.script "記録 1.csv"

# The log folder: a recording started and stopped (its log and marker), F12, a screenshot.
printf '%s\n' 'date 2026-05-05 10:37' start 'click Momiro.Start' 'wait 2000' 'click Momiro.Start' 'key F12' \
  'screenshot 理科記録/画面.png' 'print logs' >"$desk/記録.script"
code=0
(cd "$desk" && "$momiro" --log-dir 理科記録 --script 記録.script >"$work/out" 2>"$work/err") || code=$?
[ "$code" -eq 0 ] || fail "--log-dir 理科記録: status $code ($(head -c 300 "$work/err"))"
expected=(.20260505-103700.open 20260505-103700.csv 20260505-103702.png 画面.png)
found=$(cd "$desk/理科記録" 2>/dev/null && ls -A | sort | tr '\n' ' ')
[ "$found" = "$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')" ] ||
  fail "--log-dir 理科記録: the folder holds '$found' ($(ls -A "$desk" | tr '\n' ' '))"
[ "$(sed -n '$p' "$work/out")" = "画面.png" ] || fail "--log-dir 理科記録: print logs said $(tr '\n' ' ' <"$work/out")"
grep -q '^2026-05-05 10:37:..,' "$desk/理科記録/20260505-103700.csv" 2>/dev/null ||
  fail "--log-dir 理科記録: the log holds no sample"
[ "$status" -ne 0 ] || echo "ok   --log-dir 理科記録: ${found}"

# The port through a link named in Japanese, to momiro-box's pseudo-terminal.
if ! start_momiro_box "$work/box.out"; then
  fail "momiro-box named no device"
else
  ln -s "$device" "$desk/理科/ポート1"
  printf 'start\nwait 1500\nprint state NotConnected\nprint state TempReading\n' >"$desk/ポート.script"
  code=0
  out=$(cd "$desk" && timeout 60 "$momiro" --com "1=$desk/理科/ポート1" --script ポート.script 2>"$work/err") || code=$?
  if [ "$code" -ne 0 ]; then
    fail "--com 1=…/理科/ポート1: status $code ($(head -c 300 "$work/err"))"
  else
    mapfile -t lines <<<"$out"
    [ "${lines[0]:-}" = 0 ] && [[ "${lines[1]:-}" =~ ^[0-9]+$ ]] && [ "${lines[1]}" -gt 0 ] ||
      fail "--com 1=…/理科/ポート1: NotConnected '${lines[0]:-}', TempReading '${lines[1]:-}' ($(head -c 300 "$work/err"))"
    [ "$status" -ne 0 ] || echo "ok   --com 1=…/理科/ポート1: the box identified itself, reading ${lines[1]}"
  fi
fi
exit $status
