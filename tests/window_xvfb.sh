#!/usr/bin/env bash
# The desktop window shows the very pixels the program composes: the start-up screen in a
# window under Xvfb, captured from the X server and brought back to 640 x 400, must equal
# the headless screenshot of the same screen in the parts that do not change with the
# readings (the empty graph with its scales, and the panel's buttons). It also resizes the
# window to scale 1 and checks the picture again, centred.
# Usage: window_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, xdotool or ImageMagick)
set -euo pipefail
momiro=$(realpath "$1")
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=; app_pid=
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The reference: the same start-up, headless.
mkdir "$work/headless" "$work/window"
printf 'start\nscreenshot %s/reference.png\n' "$work" >"$work/headless/startup.script"
(cd "$work/headless" && "$momiro" --script startup.script >/dev/null 2>&1)

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work"

(cd "$work/window" && exec "$momiro" --demo) >"$work/momiro.log" 2>&1 &
app_pid=$!
win=
for _ in $(seq 100); do
  win=$(xdotool search --pid "$app_pid" 2>/dev/null | head -1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no window appeared"; cat "$work/momiro.log"; exit 1; }

# The graph area and the panel's buttons, as "geometry name".
regions=("300x330+96+20 graph" "136x100+504+290 buttons")

# Captures the window, takes the picture out of its margins at the given whole-number
# scale and compares the regions with the reference; prints the differing pixel counts.
check() {
  local label=$1 width height scale ox oy bad=0
  eval "$(xdotool getwindowgeometry --shell "$win")"
  width=$WIDTH; height=$HEIGHT
  scale=$(( width / 640 < height / 400 ? width / 640 : height / 400 ))
  ox=$(( (width - 640 * scale) / 2 )); oy=$(( (height - 400 * scale) / 2 ))
  import -window "$win" "$work/$label-window.png"
  convert "$work/$label-window.png" -crop "$((640 * scale))x$((400 * scale))+$ox+$oy" +repage \
    -sample "640x400!" "$work/$label-picture.png"
  for region in "${regions[@]}"; do
    local geometry=${region% *} name=${region#* } diff
    convert "$work/reference.png" -crop "$geometry" +repage "$work/ref-$name.png"
    convert "$work/$label-picture.png" -crop "$geometry" +repage "$work/got-$name.png"
    diff=$(compare -metric AE "$work/ref-$name.png" "$work/got-$name.png" null: 2>&1 || true)
    echo "$label, scale $scale, $name: $diff pixels differ"
    [ "$diff" = "0" ] || bad=1
  done
  return $bad
}

sleep 1.5
status=0
check start || status=1
xdotool windowsize --sync "$win" 700 450 2>/dev/null || xdotool windowsize "$win" 700 450
sleep 1.5
check resized || status=1
exit $status
