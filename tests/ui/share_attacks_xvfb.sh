#!/usr/bin/env bash
# Attacks on the shared screen while the window records ten samples a second (on 127.0.0.1
# only, each bounded: tests/ui/share_attacks.py): 200 slow headers, 1000 connections at once,
# a 200 KB header, other methods, '..' and encoded paths, streams that never read, a ninth
# stream from one address. The program's memory stays bounded, a normal page is served
# again afterwards, and every sample's stamp in the log stays a tenth after the one before.
# Usage: share_attacks_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb or xdotool)
set -euo pipefail
momiro=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
source "$here/../../tools/harness/window_session.sh"
trap close_window_session EXIT

start_xvfb 1400x900x24
mkdir "$work/window"
printf "' tenth-second sampling\r\nZikan=0\r\n" >"$work/window/KIATU.TXT"
start_in_window "$momiro" "$work/window" --demo --scale 1 --share=127.0.0.1:0
port=
for _ in $(seq 100); do
  port=$(xdotool getwindowname "$win" | grep -o 'http://127\.0\.0\.1:[0-9]*/' | grep -o ':[0-9]*' | tr -d : || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the title names no port"; exit 1; }
window_layout
click_screen 250 200  # the address's picture away
click_screen 572 296  # スタート
sleep 1
# The program's process (under wine, the one whose window it is).
pid=$(xdotool getwindowpid "$win")
status=0
/usr/bin/python3 "$here/share_attacks.py" "$port" "$pid" || status=1
begun=$(date +%T.%N)
sleep 1
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
app_pid=

log=$(ls "$work/window/kiroku/"*.csv | head -1)
awk -F, 'NR > 1 {
  split(substr($1, 12), t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]
  if (n == 0) first = s
  behind = s - first - n / 10
  if (n == 0 || behind > most) most = behind
  if (n == 0 || behind < least) least = behind
  n++
} END {
  printf "%d samples; their stamps against the first sample'"'"'s plus a tenth each: %.1f to %.1f s\n", n, least, most
  exit !(n > 200 && most - least < 0.15)
}' "$log" || status=1
exit $status
