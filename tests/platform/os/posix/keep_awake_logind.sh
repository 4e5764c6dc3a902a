#!/usr/bin/env bash
# The PC kept awake while a recording runs, against a private system bus (dbus-daemon) with
# a stand-in for systemd-logind (fake_logind.py): the program in a window under Xvfb asks for
# the inhibitor at Start and closes it at stop and at quit; with no logind on the bus, no bus
# at all, or a logind that never answers, one line says so and the recording goes on. A bus
# that holds every step (its daemon stopped, a socket that accepts and never speaks, one
# that never accepts) holds neither the recording nor the program's end.
# Usage: keep_awake_logind.sh MOMIRO   (exits 77, skipped, without dbus-daemon, Xvfb,
# xdotool or python3-dbus)
set -u
momiro=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
python=/usr/bin/python3
for tool in dbus-daemon Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
"$python" -c "import dbus, gi" 2>/dev/null || { echo "skipped: no python3-dbus or python3-gi"; exit 77; }

work=$(mktemp -d)
source "$here/../../../../tools/harness/window_session.sh"
bus_pid=; logind_pid=
finish() {
  [ -n "$logind_pid" ] && kill "$logind_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  close_window_session
}
trap finish EXIT
failed=0
fail() {
  echo "FAIL keep_awake_logind: $*"
  sed 's/^/    momiro: /' "$work/momiro.log" | tail -5
  sed 's/^/    logind: /' "$work/logind.log" 2>/dev/null | tail -5
  failed=1
}

# A system bus of the test's own that lets everyone own and call everything.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 3>"$work/address" 2>"$work/bus.log" &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
[ -s "$work/address" ] || { echo "FAIL keep_awake_logind: dbus-daemon did not start"; cat "$work/bus.log"; exit 1; }
bus_address=$(head -n 1 "$work/address")
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address

start_logind() {
  : >"$work/logind.log"
  "$python" "$here/fake_logind.py" "$work/logind.log" "$@" 2>>"$work/bus.log" &
  logind_pid=$!
  for _ in $(seq 50); do grep -q '^ready$' "$work/logind.log" && return 0; sleep 0.1; done
  echo "FAIL keep_awake_logind: the fake logind did not start"; cat "$work/bus.log"; exit 1
}
stop_logind() { kill "$logind_pid" 2>/dev/null; wait "$logind_pid" 2>/dev/null; logind_pid=; }

# Waits for COUNT lines LINE in FILE; false when they did not come within 30 s (a bound for
# a machine under load, not a time anything is expected to take).
await() {
  local file=$1 line=$2 count=$3
  for _ in $(seq 600); do
    [ "$(grep -cxF -- "$line" "$file" 2>/dev/null)" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}
lines_of() { grep -cxF -- "$2" "$1" 2>/dev/null; }

# The buttons, as tools/measure/measure_live.sh finds Start; the quit box answers Y. The pointer
# leaves first: a --sync move to where it already is waits for a motion that never comes.
click_button() {  # row of the button's middle in text cells
  xdotool mousemove 0 0 mousemove --sync $(( X + ox + (71 * 8 + 4) * scale )) $(( Y + oy + ($1 * 16 + 8) * scale )) click 1
}
click_start() { click_button 19; }
# Y is pressed until the program ends: the quit box may come up late on a loaded machine,
# and Y means nothing in the main window.
quit_yes() {
  click_button 22
  for _ in $(seq 150); do
    kill -0 "$app_pid" 2>/dev/null || return 0
    xdotool key y
    sleep 0.2
  done
}

start_program() {
  rm -rf "$work/app" && mkdir "$work/app"
  start_in_window "$momiro" "$work/app" --demo || exit 1
  sleep 0.5
  window_layout
}
inhibit="inhibit sleep:idle momiro 記録中 block"

start_xvfb 1400x900x24 || exit 1

# Start asks, stop lets go, Start asks again, quit lets go.
start_logind
start_program
sleep 0.5
[ "$(lines_of "$work/logind.log" "$inhibit")" -eq 0 ] || fail "an inhibitor before Start"
click_start
await "$work/logind.log" "$inhibit" 1 || fail "no Inhibit call at Start"
sleep 0.3
[ "$(lines_of "$work/logind.log" released)" -eq 0 ] || fail "the inhibitor was not held while recording"
click_start
await "$work/logind.log" released 1 || fail "the inhibitor was not closed at stop"
click_start
await "$work/logind.log" "$inhibit" 2 || fail "no Inhibit call at the second Start"
quit_yes
kill -0 "$app_pid" 2>/dev/null && fail "the program did not quit"
app_pid=
await "$work/logind.log" released 2 || fail "the inhibitor was not closed at quit"
grep -q "may sleep" "$work/momiro.log" && fail "a line about sleep where logind answered"
stop_logind

# Where the system cannot be asked: one line, once however often Start is pressed, and the
# recording goes on. A logind that hangs holds Start a quarter second, not the bus's own 25 s
# timeout: the bound below is far from both, so a loaded machine's click and poll never
# overrun it and a call left to the bus's timeout always does.
expect_one_line() {  # label, words of the reason, at most so many ms from the click
  local label=$1 reason=$2 most=$3 begin ms
  start_program
  begin=$(date +%s%N)
  click_start
  await "$work/momiro.log" "momiro: the PC may sleep during the recording: $reason" 1 ||
    fail "$label: no line '$reason'"
  ms=$(( ($(date +%s%N) - begin) / 1000000 ))
  click_start
  click_start
  sleep 0.5
  [ "$(grep -c "may sleep" "$work/momiro.log")" -eq 1 ] || fail "$label: not one line about sleep"
  kill -0 "$app_pid" 2>/dev/null || fail "$label: the program ended"
  [ "$ms" -le "$most" ] || fail "$label: the line came only ${ms} ms after the click"
  echo "$label: the line came ${ms} ms after the click"
  kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=
}
expect_one_line "no logind" "no systemd-logind on the system bus" 10000
start_logind --hang
expect_one_line "a logind that hangs" "systemd-logind did not answer (Connection timed out)" 10000
stop_logind
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no_bus expect_one_line "no system bus" "no system bus (No such file or directory)" 10000

# A bus that never answers at all: the recording's first log line within half a second of
# Start, and the window's close (after a stop) or SIGTERM ends the program within 300 ms.
first_log_line_ms() {  # ms from $1 (date +%s%N) to a log with a line, or empty after 3 s
  for _ in $(seq 600); do
    if [ -n "$(find "$work/app" -name '*.csv' -size +0c 2>/dev/null | head -1)" ]; then
      echo $(( ($(date +%s%N) - $1) / 1000000 ))
      return
    fi
    sleep 0.005
  done
}
ended_within() {  # label, limit in ms, the moment the end was asked for (date +%s%N)
  local label=$1 most=$2 begin=$3 ms
  for _ in $(seq 400); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.005; done
  ms=$(( ($(date +%s%N) - begin) / 1000000 ))
  if kill -0 "$app_pid" 2>/dev/null; then fail "$label: the program still ran ${ms} ms after"
  elif [ "$ms" -gt "$most" ]; then fail "$label: the program ended only ${ms} ms after"
  else echo "$label: ended ${ms} ms after"; fi
  kill -9 "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=
}
close_request() {  # WM_DELETE_WINDOW, as the close button sends it
  "$python" - "$win" <<'PY'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1]))
w.send_event(protocol.event.ClientMessage(window=w, client_type=d.intern_atom("WM_PROTOCOLS"),
                                          data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])))
# A round trip, not a flush: a client that leaves at once may have its last requests
# dropped by a busy X server that sees the connection closed before it reads them.
d.sync()
PY
}
bus_that_holds() {  # label
  local label=$1 begin ms end
  for end in close SIGTERM; do
    start_program
    begin=$(date +%s%N)
    click_start
    ms=$(first_log_line_ms "$begin")
    if [ -z "$ms" ]; then fail "$label: no log line 3 s after Start"
    elif [ "$ms" -gt 500 ]; then fail "$label: the first log line came only ${ms} ms after Start"
    else echo "$label: the first log line ${ms} ms after Start"; fi
    begin=$(date +%s%N)
    if [ "$end" = close ]; then
      # Stopped first (the bus still holds its thread's question): the close of a program
      # that records asks the quit question, and this is the close that ends at once.
      click_start
      sleep 0.5
      begin=$(date +%s%N)
      close_request
    else
      kill -TERM "$app_pid"
    fi
    ended_within "$label, $end" 300 "$begin"
  done
}
if ! "$python" -c "import Xlib" 2>/dev/null; then
  echo "skipped: the buses that hold (no python3-xlib)"
else
  kill -STOP "$bus_pid"
  bus_that_holds "a bus daemon that is stopped"
  kill -CONT "$bus_pid"
  # Sockets of the test's own: one that takes every connection and never says a word, and
  # one whose queue is full and that never takes one.
  "$python" - "$work/mute_bus" "$work/full_bus" 2>>"$work/bus.log" <<'PY' &
import socket, sys
mute = socket.socket(socket.AF_UNIX); mute.bind(sys.argv[1]); mute.listen(16)
full = socket.socket(socket.AF_UNIX); full.bind(sys.argv[2]); full.listen(0)
fillers = []
for _ in range(4):
    s = socket.socket(socket.AF_UNIX); s.setblocking(False)
    try: s.connect(sys.argv[2])
    except OSError: pass
    fillers.append(s)
kept = []
mute.settimeout(0.05)
while True:
    try: kept.append(mute.accept()[0])
    except socket.timeout: pass
PY
  sockets_pid=$!
  for _ in $(seq 50); do [ -S "$work/full_bus" ] && break; sleep 0.05; done
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/mute_bus bus_that_holds "a socket that never speaks"
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/full_bus bus_that_holds "a socket that never accepts"
  kill "$sockets_pid" 2>/dev/null; wait "$sockets_pid" 2>/dev/null
fi

[ "$failed" -eq 0 ] && echo "ok   keep_awake_logind"
exit "$failed"
