#!/usr/bin/env bash
# The box found again over the real termios driver: momiro reads a box served by momiro-box
# through a link of a fixed name (a symbolic link to its pseudo-terminal); the box is killed
# and started again on a new pseudo-terminal behind the same name, and the readings resume
# with a new identification while the recording goes on without losing a sample.
# Usage: box_reconnect.sh MOMIRO MOMIRO-BOX TESTS-DIR
set -u
momiro=$(realpath "$1")
box=$(realpath "$2")
tests=$(realpath "$3")
work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/box_session.sh"
momiro_pid=
finish() {
  stop_boxes
  [ -n "$momiro_pid" ] && kill "$momiro_pid" 2>/dev/null && wait "$momiro_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL box_reconnect: $*"
  for f in out err; do
    [ -s "$work/$f" ] && { echo "--- $f"; cut -c1-200 "$work/$f" | sed 's/^/    /' | head -20; }
  done
  exit 1
}

# Starts a box and points the link at its pseudo-terminal.
start_box() {
  start_momiro_box "$work/box$1.out" || fail "momiro-box $1 named no device"
  ln -sfn "$device" "$work/link"
}

# Waits for a line of momiro's standard error.
await_err() { await_line "$work/err" "$1" || fail "momiro did not say '$1'"; }

start_box 1
cp "$tests/scenarios_pty/reconnect.KIATU.TXT" "$work/KIATU.TXT"
(cd "$work" && exec timeout 60 "$momiro" --com "1=$work/link" --script "$tests/scenarios_pty/reconnect.script" \
  >"$work/out" 2>"$work/err") &
momiro_pid=$!
# The box goes once the script has printed what crossed the line before (after its first
# sleep), not after a fixed time a loaded machine may overrun.
for _ in $(seq 1200); do
  [ -s "$work/out" ] && break
  kill -0 "$momiro_pid" 2>/dev/null || break
  sleep 0.05
done
[ -s "$work/out" ] || fail "momiro printed nothing while the box was there"
unplug_box "$work/link"
await_err "COM1 is gone"
sleep 1.2
start_box 2
await_err "COM1 is back"
wait "$momiro_pid"
status=$?
momiro_pid=
[ "$status" -eq 0 ] || fail "momiro ended with status $status"

mapfile -t lines <"$work/out"
before=${lines[0]:-}
[[ "$before" == ">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F >F2 <"* ]] || fail "no readings before the box was killed"
[[ "${lines[1]:-}" == "温度と気圧 - kiroku/"*.csv ]] || fail "the title is '${lines[1]:-}' after the box came back"
[ "${lines[2]:-}" = "0" ] || fail "NotConnected is '${lines[2]:-}' after the new identification"
after=${lines[3]:-}
[[ "$after" == *">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F >F2 <"* ]] || fail "no identification and readings after the box came back"
count=${lines[4]:-}
[[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -gt 50 ] || fail "SampleCount '$count' is no recording of ten seconds"
# The header and one line per sample (SampleCount is the last sample's index after the stop).
[ "${lines[6]:-}" = "$((count + 2)) lines" ] || fail "the log has '${lines[6]:-}', expected $((count + 2)) lines"
echo "ok   box_reconnect"
