#!/usr/bin/env bash
# Closing the window while the box is silent: a recording on a box (momiro-box on a
# pseudo-terminal, through the real driver) that identifies itself and then answers no
# reading, so every exchange waits its quarter second. The window manager's close request
# (WM_DELETE_WINDOW, as the close button sends it) must end the program within a second, in
# the tenth-second and the per-minute mode, and through SDL's surface on a 16-bit screen.
# Then the same after two minutes of a tenth-second recording on a box that answers: within
# 300 ms, however long the recording has run.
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
box_pid=
trap '[ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null; close_window_session' EXIT

record_seconds=${3:-120}

# Starts momiro-box with the options given ($box_pid, $device).
start_box() {
  "$box" "$@" >"$work/box.out" 2>"$work/box.err" &
  box_pid=$!
  device=
  for _ in $(seq 100); do
    device=$(head -n 1 "$work/box.out" 2>/dev/null) && [ -n "$device" ] && break
    sleep 0.05
  done
  [ -n "$device" ] || { echo "FAIL window_close_xvfb: momiro-box named no device"; exit 1; }
}

# Closes the window of a recording with Zikan=$1 (60: a sample a minute, 0: ten a second) on
# an Xvfb of depth $2 (16: the window's pixels go through SDL's surface, 24: straight to the
# X server) after $3 seconds of recording; the program must have ended within $4 ms of the
# request.
close_while_silent() {
  local zikan=$1 depth=$2 seconds=$3 limit=$4 label="Zikan=$1, depth $2, after $3 s"
  start_xvfb "1400x900x$depth"
  rm -rf "$work/window" && mkdir "$work/window"
  printf "' the mode\r\nZikan=%s\r\n" "$zikan" >"$work/window/KIATU.TXT"
  start_in_window "$momiro" "$work/window" --com "1=$device"
  sleep 1
  window_layout
  # Start the recording (the Start button, as tools/measure/measure_live.sh finds it), then let
  # the silent box hold every reading for a while.
  xdotool mousemove --sync $(( X + ox + (71 * 8 + 4) * scale )) $(( Y + oy + (19 * 16 + 8) * scale )) click 1
  sleep "$seconds"

  local start ended= ms status=0
  # The time is taken once the request has gone out, not before python has started.
  start=$("$python" - "$win" <<'PY'
import sys, time
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1]))
protocols = d.intern_atom("WM_PROTOCOLS")
delete = d.intern_atom("WM_DELETE_WINDOW")
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.flush()
print(time.time_ns())
PY
)
  for _ in $(seq 1000); do
    kill -0 "$app_pid" 2>/dev/null || { ended=1; break; }
    sleep 0.005
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$ended" ] || [ "$ms" -gt "$limit" ]; then
    echo "FAIL window_close_xvfb ($label): the program still ran ${ms} ms after the close request"
    cat "$work/momiro.log"
    exit 1
  fi
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { echo "FAIL window_close_xvfb ($label): exit status $status"; cat "$work/momiro.log"; exit 1; }
  echo "$label: ended ${ms} ms after the close request"
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

start_box --silent
close_while_silent 0 24 2 1000
close_while_silent 60 24 2 1000
close_while_silent 0 16 2 1000
kill "$box_pid" 2>/dev/null; wait "$box_pid" 2>/dev/null || true
# A box that answers, a long tenth-second recording with its log.
start_box
close_while_silent 0 24 "$record_seconds" 300
echo "ok   window_close_xvfb"
