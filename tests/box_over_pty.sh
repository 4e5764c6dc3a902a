#!/usr/bin/env bash
# The simulated box served by momiro-box on a pseudo-terminal, read by momiro through the
# real serial driver (termios, or Win32 under wine): the identification and the readings
# must cross the line; a box that answers 300 ms late has its replies thrown away, never
# read as the other channel's; a box that floods the line is not sent a single command and
# gives no reading.
# Usage: box_over_pty.sh MOMIRO MOMIRO-BOX TESTS-DIR
set -u
momiro=$(realpath "$1")
box=$(realpath "$2")
tests=$(realpath "$3")
work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/box_session.sh"
finish() {
  stop_boxes
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL box_over_pty: $*"
  for f in out err box.out box.out.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; sed 's/^/    /' "$work/$f" | head -20 | cut -c1-300; }
  done
  exit 1
}

# Starts momiro-box with the given options and sets device to its pseudo-terminal.
serve() {
  kill_box
  start_momiro_box "$work/box.out" "$@" || fail "momiro-box $* named no character device ('$device')"
}

# Runs a script of tests/scenarios_pty against the box; the lines it printed go to lines.
run() {
  (cd "$work" && timeout 60 "$momiro" --com "1=$device" --script "$tests/scenarios_pty/$1" \
    >"$work/out" 2>"$work/err")
  status=$?
  [ "$status" -eq 0 ] || fail "$1: momiro ended with status $status"
  mapfile -t lines <"$work/out"
  kill -0 "$box_pid" 2>/dev/null || fail "$1: momiro-box did not outlive its client"
}

serve
run readings.script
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

# 300 ms late: the identification comes at once, no reading ever does, and no byte is read
# after a reading command. The displays show nothing, not their initial text.
serve --late 300
run faulty.script
[ "${lines[0]:-}" = "0" ] || fail "late box: NotConnected is '${lines[0]:-}', expected 0"
wire=${lines[1]:-}
grep -q ">F2" <<<"$wire" || fail "late box: no temperature command went out: '${wire:0:120}'"
grep -q ">F3" <<<"$wire" || fail "late box: no pressure command went out"
grep -Eq ">F[23] <" <<<"$wire" && fail "late box: a late reply was read: '${wire:0:300}'"
[ "${lines[2]:-}|${lines[3]:-}" = "0|0" ] || fail "late box: readings ${lines[2]:-}, ${lines[3]:-} came"
[ "${lines[4]-x}|${lines[5]-x}" = "|" ] || fail "late box: the displays show '${lines[4]-}' and '${lines[5]-}'"
# Asked about once a second per channel over the 5 s of the script, not 15 times a second.
asks=$(grep -o ">F[23]" <<<"$wire" | wc -l)
[ "$asks" -le 14 ] || fail "late box: $asks commands in 5 s"

# A flood after the identification: no command once it flows, no reading. The box begins
# it once it has answered the identification; a loaded machine may run the program first,
# whose first command then finds the line quiet, rightly goes out and gets the flood for
# its reply. A second command would be one sent into the flood.
serve --flood
run faulty.script
[ "${lines[0]:-}" = "0" ] || fail "flooding box: NotConnected is '${lines[0]:-}', expected 0"
flooded='^>00 >00 >00 >FF <4D <4F <4D <49 <52 <4F( >F[23]( <55)+)?$'
[[ "${lines[1]:-}" =~ $flooded ]] ||
  fail "flooding box: more than the identification on the wire: '${lines[1]:0:120}'"
[ "${lines[2]:-}|${lines[3]:-}" = "0|0" ] || fail "flooding box: readings ${lines[2]:-}, ${lines[3]:-} came"
echo "ok   box_over_pty"
