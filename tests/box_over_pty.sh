#!/usr/bin/env bash
# The simulated box served by momiro-box on a pseudo-terminal, read by momiro through the
# real termios driver: the identification and the readings must cross the line.
# Usage: box_over_pty.sh MOMIRO MOMIRO-BOX TESTS-DIR
set -u
momiro=$(realpath "$1")
box=$(realpath "$2")
tests=$(realpath "$3")
work=$(mktemp -d)
box_pid=
finish() {
  [ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null && wait "$box_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL box_over_pty: $*"
  for f in out err box.out box.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; sed 's/^/    /' "$work/$f" | head -20; }
  done
  exit 1
}

"$box" >"$work/box.out" 2>"$work/box.err" &
box_pid=$!
device=
for _ in $(seq 100); do
  device=$(head -n 1 "$work/box.out" 2>/dev/null)
  [ -n "$device" ] && break
  kill -0 "$box_pid" 2>/dev/null || fail "momiro-box ended before naming its device"
  sleep 0.05
done
[ -n "$device" ] || fail "momiro-box named no device"
[ -c "$device" ] || fail "$device is not a character device"

(cd "$work" && timeout 60 "$momiro" --com "1=$device" --script "$tests/scenarios_pty/readings.script" \
  >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 0 ] || fail "momiro ended with status $status"

mapfile -t lines <"$work/out"
[ "${lines[0]:-}" = "0" ] || fail "NotConnected is '${lines[0]:-}', expected 0 (the box identified itself)"
[ "${lines[1]:-}" = "1" ] || fail "Port is '${lines[1]:-}', expected 1"
wire=${lines[2]:-}
case "$wire" in
  ">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F >F2 <"*) ;;
  *) fail "the wire log does not start with the identification and a reading: '${wire:0:80}'" ;;
esac
grep -q ">F3 <" <<<"$wire" || fail "no pressure reading crossed the line"
# Room weather through the built-in tables: about 22 degC (bytes near 103), about 1013 hPa
# (bytes near 210).
temp=${lines[3]:-}
press=${lines[4]:-}
[[ "$temp" =~ ^[0-9]+$ ]] && [ "$temp" -ge 95 ] && [ "$temp" -le 112 ] ||
  fail "TempReading '$temp' is no room temperature"
[[ "$press" =~ ^[0-9]+$ ]] && [ "$press" -ge 200 ] && [ "$press" -le 220 ] ||
  fail "PressReading '$press' is no room pressure"
kill -0 "$box_pid" 2>/dev/null || fail "momiro-box did not outlive its client"
echo "ok   box_over_pty"
