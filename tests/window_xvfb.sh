#!/usr/bin/env bash
# The desktop window shows the very pixels the program composes: the start-up screen in a
# window under Xvfb, captured from the X server and brought back to 640 x 400, must equal
# the headless screenshot of the same screen in the parts that do not change with the
# readings (the empty graph with its scales, and the panel's buttons). It also resizes the
# window to scale 1 (640 x 440) and checks the picture again, centred; checks the window's title and
# F12's picture; makes it huge, which must not cost memory; and starts it at a scale the
# screen cannot hold, which must fit the screen.
# Usage: window_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, xdotool or ImageMagick)
set -euo pipefail
momiro=$(realpath "$1")
for tool in Xvfb xdotool import compare convert identify; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/window_session.sh"
trap close_window_session EXIT
use_private_wine "$momiro"

# The reference: the same start-up, headless.
mkdir "$work/headless" "$work/window"
printf 'start\nscreenshot %s/reference.png\n' "$work" >"$work/headless/startup.script"
(cd "$work/headless" && "$momiro" --script startup.script >/dev/null 2>&1)

start_xvfb 1400x900x24
start_in_window "$momiro" "$work/window"

# The graph area and the panel's buttons, as "geometry name".
regions=("300x330+96+20 graph" "136x100+504+290 buttons")

# Captures the window, takes the picture out of its margins at the given whole-number
# scale and compares the regions with the reference; prints the differing pixel counts.
check() {
  local label=$1 bad=0
  window_layout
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

# Whether the window is W x H.
sized() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}

# Each compared once the window shows it, however late a loaded machine draws.
status=0
until_ok 30 check start || status=1
xdotool windowsize --sync "$win" 640 440 2>/dev/null || xdotool windowsize "$win" 640 440
until_ok 30 sized 640 440 || echo "the window is not 640 x 440"
until_ok 30 check resized || status=1

# The window's title, and F12's picture at the window's scale (1 since the resize), which
# the title then names.
title=$(xdotool getwindowname "$win")
[ "$title" = "温度と気圧" ] || { echo "the title is '$title'"; status=1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key F12
picture=
for _ in $(seq 300); do
  picture=$(ls "$work/window/kiroku/"*.png 2>/dev/null | head -1) && [ -n "$picture" ] && break
  sleep 0.1
done
if [ -z "$picture" ]; then
  echo "F12 saved no picture"
  status=1
else
  # The file is made first and written on the picture's thread; the title names it when done.
  want="温度と気圧 - 画像を保存しました: kiroku/$(basename "$picture")"
  for _ in $(seq 300); do
    title=$(xdotool getwindowname "$win")
    [ "${title//\\//}" = "$want" ] && break
    sleep 0.1
  done
  # Windows names the folder with its own separator.
  [ "${title//\\//}" = "$want" ] || { echo "the title is '$title'"; status=1; }
  size=$(identify -format %wx%h "$picture")
  [ "$size" = "640x400" ] || { echo "the picture is $size, expected 640x400"; status=1; }
fi

# The native program only (not the Windows one under wine, whose process is wine's).
is_native "$momiro" || exit $status

# Made huge, the window costs no more memory than before: the scaled picture goes out in
# bounded bands (a whole frame at that size would be 2.5 GB).
xdotool windowsize "$win" 32000 20000
until_ok 30 sized 32000 20000 || echo "the window is not 32000 x 20000"
sleep 2  # its frames at that size
rss=$(awk '/VmHWM/ {print $2}' "/proc/$app_pid/status")
echo "made 32000 x 20000: peak memory $((rss / 1024)) MiB"
[ "$rss" -lt $((100 * 1024)) ] || status=1
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true

# Asked for a scale the screen cannot hold, the window starts at the largest that fits:
# on 1400 x 900, scale 2.
start_in_window "$momiro" "$work/window" --demo --scale 8
fits() {
  window_layout
  echo "--scale 8 on 1400 x 900: window $WIDTH x $HEIGHT at scale $scale"
  [ "$WIDTH" -le 1400 ] && [ "$HEIGHT" -le 900 ] && [ "$scale" -eq 2 ]
}
until_ok 30 fits || status=1
exit $status
