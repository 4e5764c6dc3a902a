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
await_shared_address || { echo "FAIL: the title names no port: $title"; exit 1; }
window_layout
# The address's picture away, then スタート. Under the sanitizers on a loaded machine the
# picture may come after the first click and take the press of Start away with it: both
# are pressed again if no log has begun 10 s after.
for _ in 1 2; do
  click_screen 250 200
  click_screen 572 296
  for _ in $(seq 100); do compgen -G "$work/window/kiroku/*.csv" >/dev/null && break 2; sleep 0.1; done
done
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
tenth_stamps "$log" 200 || status=1
exit $status
