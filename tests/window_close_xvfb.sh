#!/usr/bin/env bash
# The window's close button while a recording runs asks the quit question (as おわり does):
# No (the N key) goes on recording, Yes (the Y key) ends. A recording on a box (momiro-box on
# a pseudo-terminal, through the real driver) that identifies itself and then answers no
# reading, so every exchange waits its quarter second: the window manager's close request
# (WM_DELETE_WINDOW, as the close button sends it) must bring the question, and Yes end the
# program within a second, in the tenth-second and the per-minute mode, and through SDL's
# surface on a 16-bit screen. Then the same after two minutes of a tenth-second recording
# on a box that answers: within 300 ms, however long the recording has run. With no
# recording running the close request ends the program at once; SIGTERM or SIGHUP (the
# session's end) while recording ends it at once, its log whole. The Windows program under
# wine the same (without a window manager, wine's X11 driver waited two seconds for one to
# confirm a hidden window withdrawn, so the close took 2 s there).
# Usage: window_close_xvfb.sh MOMIRO MOMIRO-BOX [RECORD-SECONDS]   (exits 77, skipped,
# without Xvfb, xdotool or python3-xlib; RECORD-SECONDS, 120 by default, is the long case's)
set -euo pipefail
# Under the sanitizers, what libdbus keeps (below SDL) is not the program's leak.
export LSAN_OPTIONS="suppressions=$(realpath "$(dirname "$0")")/lsan_third_party.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
momiro=$(realpath "$1")
box=$(realpath "$2")
python=/usr/bin/python3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
"$python" -c "import Xlib" 2>/dev/null || { echo "skipped: no python3-xlib"; exit 77; }

work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/window_session.sh"
source "$(dirname "$0")/../tools/harness/box_session.sh"
trap 'stop_boxes; close_window_session' EXIT
use_private_wine "$momiro"

record_seconds=${3:-120}

# Starts momiro-box with the options given ($box_pid, $device).
start_box() {
  start_momiro_box "$work/box.out" "$@" || { echo "FAIL window_close_xvfb: momiro-box named no device"; exit 1; }
}

# Sends the window the close request (WM_DELETE_WINDOW) and prints the time it went out.
send_close() {
  "$python" - "$win" <<'PY'
import sys, time
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1]))
protocols = d.intern_atom("WM_PROTOCOLS")
delete = d.intern_atom("WM_DELETE_WINDOW")
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])))
# A round trip, not a flush: a client that leaves at once may have its last requests
# dropped by a busy X server that sees the connection closed before it reads them.
d.sync()
print(time.time_ns())
PY
}

# Waits at most 5 s for the program to end; prints the ms since $1 (ns), or "" if it runs.
ended_after() {
  for _ in $(seq 1000); do
    kill -0 "$app_pid" 2>/dev/null || { echo $(( ($(date +%s%N) - $1) / 1000000 )); return; }
    sleep 0.005
  done
}

# Saves the window's picture (the X server's pixels) as $work/$1.raw.
window_picture() {
  "$python" - "$win" "$work/$1.raw" <<'PY'
import sys
from Xlib import X, display
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1]))
g = w.get_geometry()
open(sys.argv[2], "wb").write(w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xffffffff).data)
PY
}

# Whether the window now differs from the picture $1 in more than half of its pixels: a
# message box dims the whole screen's palette, which a changed reading or note does not.
window_dimmed_from() {
  window_picture now
  "$python" - "$work/$1.raw" "$work/now.raw" <<'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
n = min(len(a), len(b)) // 4
differ = sum(1 for i in range(0, n * 4, 4) if a[i:i + 3] != b[i:i + 3])
sys.exit(0 if len(a) == len(b) and differ * 2 > n else 1)
PY
}

# Waits at most 5 s for the question: the window dimmed from the picture $1.
await_question() {
  for _ in $(seq 50); do
    window_dimmed_from "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Starts a recording with Zikan=$1 on an Xvfb of depth $2 and lets it run $3 seconds.
start_recording() {
  local zikan=$1 depth=$2 seconds=$3
  start_xvfb "1400x900x$depth"
  rm -rf "$work/window" && mkdir "$work/window"
  printf "' the mode\r\nZikan=%s\r\n" "$zikan" >"$work/window/KIATU.TXT"
  start_in_window "$momiro" "$work/window" --com "1=$device"
  sleep 1
  window_layout
  # Start the recording (the Start button, as tools/measure/measure_live.sh finds it), then let
  # the box (silent or not) hold the readings for a while.
  xdotool mousemove --sync $(( X + ox + (71 * 8 + 4) * scale )) $(( Y + oy + (19 * 16 + 8) * scale )) click 1
  sleep "$seconds"
}

finish_run() {
  local label=$1 status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { echo "FAIL window_close_xvfb ($label): exit status $status"; cat "$work/momiro.log"; exit 1; }
  stop_private_wine
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

fail_run() {
  echo "FAIL window_close_xvfb ($1): $2"
  cat "$work/momiro.log"
  exit 1
}

# The close request while recording with Zikan=$1 on a depth of $2 after $3 seconds: the
# question comes (the window changes and the program runs on), No goes on, and the
# question again answered Yes ends the program within $4 ms.
close_while_recording() {
  local label="Zikan=$1, depth $2, after $3 s" limit=$4 start ms asked
  start_recording "$1" "$2" "$3"
  window_picture before
  start=$(send_close)
  await_question before || fail_run "$label" "no question came up for the close request"
  # Within a second (and the time a look at the window takes), also while the box is silent.
  asked=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$asked" -le 1500 ] || fail_run "$label" "the question came ${asked} ms after the close request"
  kill -0 "$app_pid" 2>/dev/null || fail_run "$label" "the close request ended the recording without a question"
  xdotool key n
  # Going on: the question is gone (the screen no longer dimmed), the program runs.
  for _ in $(seq 50); do window_dimmed_from before || break; sleep 0.1; done
  window_dimmed_from before && fail_run "$label" "the question stayed after No"
  kill -0 "$app_pid" 2>/dev/null || fail_run "$label" "No ended the program"
  window_picture before
  send_close >/dev/null
  await_question before || fail_run "$label" "no question came up for the second close request"
  start=$(date +%s%N)
  # The key's release may find the window gone already.
  xdotool key y 2>/dev/null || true
  ms=$(ended_after "$start")
  [ -n "$ms" ] && [ "$ms" -le "$limit" ] || fail_run "$label" "the program still ran ${ms:-5000} ms after Yes"
  finish_run "$label"
  echo "$label: asked within ${asked} ms, No went on, ended ${ms} ms after Yes"
}

# The close request with no recording running ends the program within a second.
close_when_stopped() {
  local label="stopped" start ms
  start_xvfb "1400x900x24"
  rm -rf "$work/window" && mkdir "$work/window"
  start_in_window "$momiro" "$work/window" --com "1=$device"
  sleep 1
  start=$(send_close)
  ms=$(ended_after "$start")
  [ -n "$ms" ] && [ "$ms" -le 1000 ] || fail_run "$label" "the program still ran ${ms:-5000} ms after the close request"
  finish_run "$label"
  echo "$label: ended ${ms} ms after the close request"
}

# SIGTERM (or SIGHUP, the end of the session) while recording ends the program at once, the
# log synced and whole.
signal_while_recording() {
  local label="SIG$1" start ms log
  start_recording 0 24 3
  start=$(date +%s%N)
  kill -"$1" "$app_pid"
  ms=$(ended_after "$start")
  [ -n "$ms" ] && [ "$ms" -le 1000 ] || fail_run "$label" "the program still ran ${ms:-5000} ms after SIGTERM"
  finish_run "$label"
  log=$(ls "$work/window/kiroku/"*.csv)
  [ "$(wc -l <"$log")" -gt 20 ] || fail_run "$label" "the log has $(wc -l <"$log") lines after three seconds"
  [ "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" = '\r\n' ] || fail_run "$label" "the log ends in a torn line"
  echo "$label: ended ${ms} ms after the signal, $(wc -l <"$log") lines kept"
}

# SIGTERM while the window is being made, under a window manager that takes the request to
# show it and never does: the program waits for the window without end, and the signal ends
# it at once all the same.
signal_before_the_window() {
  local label="SIGTERM before the window shows" start ms wm
  start_xvfb "1400x900x24"
  "$python" - <<'PY' >"$work/wm.out" &
from Xlib import X, display
d = display.Display()
d.screen().root.change_attributes(event_mask=X.SubstructureRedirectMask)
d.sync()
print("ready", flush=True)
while True:
    d.next_event()
PY
  wm=$!
  for _ in $(seq 300); do [ -s "$work/wm.out" ] && break; sleep 0.1; done
  rm -rf "$work/window" && mkdir "$work/window"
  (cd "$work/window" && exec "$momiro" --demo) >"$work/momiro.log" 2>&1 &
  app_pid=$!
  # Until it asks for its window to be shown (the window manager's tree holds it then).
  for _ in $(seq 300); do
    [ -n "$(xdotool search --pid "$app_pid" 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || fail_run "$label" "the program ended before the signal"
  start=$(date +%s%N)
  kill -TERM "$app_pid"
  ms=$(ended_after "$start")
  kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null || true
  [ -n "$ms" ] && [ "$ms" -le 1000 ] || fail_run "$label" "the program still ran ${ms:-5000} ms after SIGTERM"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  echo "$label: ended ${ms} ms after the signal"
}

start_box --silent
close_while_recording 0 24 2 1000
close_while_recording 60 24 2 1000
close_while_recording 0 16 2 1000
close_when_stopped
kill_box
# A box that answers, a long tenth-second recording with its log.
start_box
close_while_recording 0 24 "$record_seconds" 300
# A POSIX signal is the Linux program's end of a session; the Windows program under wine is
# ended by wine, not by its own handler (its log-off is WM_ENDSESSION, not tested here).
if is_native "$momiro"; then
  signal_while_recording TERM
  signal_while_recording HUP
  signal_before_the_window
fi
echo "ok   window_close_xvfb"
