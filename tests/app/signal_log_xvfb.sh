#!/usr/bin/env bash
# SIGTERM and SIGINT during a tenth-second recording in the window: the lines the log owes
# (up to a second of them: the lines are synced once a second) are on the disk before the
# program ends, so the log's last line is of the last tenth before the signal.
# Usage: signal_log_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb or xdotool)
set -euo pipefail
# Under the sanitizers, what libdbus keeps (below SDL) is not the program's leak.
export LSAN_OPTIONS="suppressions=$(realpath "$(dirname "$0")/..")/lsan_third_party.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
momiro=$(realpath "$1")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
source "$(dirname "$0")/../../tools/harness/window_session.sh"
trap close_window_session EXIT

failed=0
for signal in TERM INT; do
  start_xvfb 1400x900x24
  rm -rf "$work/window" && mkdir "$work/window"
  printf "Zikan=0\r\n" >"$work/window/KIATU.TXT"
  start_in_window "$momiro" "$work/window" --demo
  window_layout
  # The Start button, as tools/measure/measure_live.sh finds it; the recording runs until its log
  # holds a few seconds.
  # A click that came while the program was still starting (a sanitizer build on a loaded
  # machine) finds no button yet: Start is pressed again if no log has begun 10 s after. The
  # pointer leaves first: a --sync move to where it already is waits for a motion that never
  # comes.
  for _ in 1 2; do
    xdotool mousemove 0 0 mousemove --sync $(( X + ox + (71 * 8 + 4) * scale )) $(( Y + oy + (19 * 16 + 8) * scale )) click 1
    for _ in $(seq 100); do compgen -G "$work/window/kiroku/*.csv" >/dev/null && break 2; sleep 0.1; done
  done
  log=
  for _ in $(seq 200); do
    log=$(ls "$work/window/kiroku/"*.csv 2>/dev/null | head -n 1) && [ -n "$log" ] &&
      [ "$(grep -c ',' "$log")" -ge 25 ] && break
    sleep 0.1
  done
  [ -n "$log" ] || { echo "FAIL signal_log_xvfb: no log was written"; cat "$work/momiro.log"; exit 1; }
  # The log grows at its syncs, once a second: the signal comes 0.6 s after one, with six
  # tenths owed.
  sleep 0.6
  sent=$(date +%s.%N)
  kill -"$signal" "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { echo "FAIL signal_log_xvfb (SIG$signal): exit status $status"; tail -20 "$work/momiro.log"; failed=1; }
  last=$(tail -n 1 "$log" | cut -d, -f1)
  behind=$(echo "$sent $(date -d "$last" +%s.%N)" | awk '{ printf "%.3f", $1 - $2 }')
  echo "SIG$signal: the log's last line $last, $behind s before the signal"
  awk -v b="$behind" 'BEGIN { exit !(b < 0.3) }' ||
    { echo "FAIL signal_log_xvfb (SIG$signal): the last line is $behind s before the signal"; failed=1; }
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[ "$failed" = 0 ] || exit 1
echo "ok   signal_log_xvfb"
