#!/usr/bin/env bash
# F12 never holds a sample: in a window under Xvfb, recording ten samples a second, F12 pressed
# a hundred times 10 ms apart leaves no gap in the log (every sample's stamp a tenth after the
# one before; the build before took 75 pictures one after the other and the log had 21 gaps),
# and each picture is at the window's scale. Made 32000 x 20000, the window's picture is at
# scale 4 (2560 x 1600, where it was 5120 x 3200 and took seconds); the gaps of the log there
# are left out, as the huge window costs them without F12 as well (0.8-0.9 s a sample).
# Usage: picture_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, xdotool or ImageMagick)
set -euo pipefail
momiro=$(realpath "$1")
for tool in Xvfb xdotool identify; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
source "$(dirname "$0")/../../tools/harness/window_session.sh"
trap close_window_session EXIT
use_private_wine "$momiro"

start_xvfb 1400x900x24
mkdir "$work/window"
printf "' tenth-second sampling\r\nZikan=0\r\n" >"$work/window/KIATU.TXT"
start_in_window "$momiro" "$work/window" --demo --scale 2
sleep 1
window_layout
echo "window $WIDTH x $HEIGHT at scale $scale"
xdotool mousemove --sync $(( X + ox + (71 * 8 + 4) * scale )) $(( Y + oy + (19 * 16 + 8) * scale )) click 1
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 2
presses=()
for _ in $(seq 100); do presses+=(F12); done
xdotool key --delay 10 "${presses[@]}"
sleep 3
native=0
huge=
if is_native "$momiro"; then
  # The native program only: wine's screen is the size of the display its server started on.
  native=1
  huge=$(date +%T.%N)
  before=$(ls "$work/window/kiroku/"*.png | wc -l)
  xdotool windowsize "$win" 32000 20000
  # A loaded machine takes its time over a window this size: F12 once the program has it.
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" -gt 20000 ] && break
    sleep 0.1
  done
  sleep 1
  xdotool key F12
  for _ in $(seq 100); do
    [ "$(ls "$work/window/kiroku/"*.png | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  sleep 3
fi
sleep 1
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
app_pid=

status=0
expected=$(( scale < 4 ? scale : 4 ))
pictures=("$work/window/kiroku/"*.png)
echo "${#pictures[@]} pictures for $((100 + native)) presses"
[ -f "${pictures[0]}" ] || { echo "F12 saved no picture"; exit 1; }
for picture in "${pictures[@]:0:${#pictures[@]}-native}"; do
  size=$(identify -format %wx%h "$picture" 2>/dev/null || echo unreadable)
  [ "$size" = "$((640 * expected))x$((400 * expected))" ] || { echo "$(basename "$picture") is $size"; status=1; }
done
if [ "$native" = 1 ]; then
  last=$(ls -t "$work/window/kiroku/"*.png | head -1)  # the newest: "-2" sorts before "."
  size=$(identify -format %wx%h "$last" 2>/dev/null || echo unreadable)
  echo "at 32000 x 20000: $(basename "$last") is $size"
  [ "$size" = "2560x1600" ] || status=1
fi

# The stamps of the samples before the huge window: none late (the build before had them
# 0.2-0.9 s behind after the presses).
log=$(ls "$work/window/kiroku/"*.csv | head -1)
tenth_stamps "$log" 50 "$huge" || status=1
exit $status
