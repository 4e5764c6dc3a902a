#!/usr/bin/env bash
# The picture fills any screen: full screen under a window manager (openbox) at the common
# classroom sizes fills the limiting side within a pixel with most pixels the screen's own
# colours, and at twice and four times the screen it is the headless screenshot scaled by 2
# and 4, pixel for pixel. F11 twice, with or without a window manager, gives back the same
# window, and a click at a fractional scale presses the button under it.
# Usage: window_fit_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, openbox, xdotool,
# xwininfo or ImageMagick)
set -euo pipefail
momiro=$(realpath "$1")
for tool in Xvfb openbox xdotool xwininfo import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/window_session.sh"
wm_pid=
trap 'if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi; close_window_session' EXIT
use_private_wine "$momiro"

# The references, headless: the start-up screen, and the screen after せつめい was clicked.
mkdir "$work/headless" "$work/window"
printf 'start\nscreenshot %s/reference.png\nclick Momiro.Setumei\nscreenshot %s/explained.png\n' "$work" "$work" \
  >"$work/headless/refs.script"
(cd "$work/headless" && "$momiro" --script refs.script >/dev/null 2>&1)
# The colours of the screen, as ImageMagick's histogram names them.
convert "$work/reference.png" -format %c histogram:info:- | sed -E 's/.*(#[0-9A-F]{6}).*/\1/' | sort -u \
  >"$work/palette"

# The graph area and the panel's buttons ("geometry name"): they do not change with the readings.
regions=("300x330+96+20 graph" "136x100+504+290 buttons")

status=0
fail() { echo "FAIL: $*"; status=1; }

# A private Xvfb of the given size, with openbox on it or none ("bare").
session() {
  local size=$1 wm=$2
  [ -n "$app_pid" ] && { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; app_pid=; }
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null || true; wm_pid=; }
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=; }
  start_xvfb "${size}x24"
  if [ "$wm" = openbox ]; then
    # Ready once it runs its start-up command: it names itself on the root window before its
    # set-up is done, and a window mapped meanwhile was left unmapped and unmanaged (SDL then
    # waits for the map without end, and even SIGTERM is not acted on).
    rm -f "$work/openbox.ready"
    openbox --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do [ -e "$work/openbox.ready" ] && break; sleep 0.1; done
    [ -e "$work/openbox.ready" ] || { echo "FAIL: openbox did not start"; cat "$work/openbox.log"; exit 1; }
  fi
}

# The picture's place in a screen of w x h, as the program fits it: the limiting side
# filled, the other rounded to the nearest pixel, centred ($pw, $ph, $px, $py).
fit() {
  local w=$1 h=$2
  if [ $((w * 400)) -le $((h * 640)) ]; then pw=$w; ph=$(( (w * 400 + 320) / 640 ))
  else ph=$h; pw=$(( (h * 640 + 200) / 400 )); fi
  px=$(( (w - pw) / 2 )); py=$(( (h - ph) / 2 ))
}

# Full screen at each size (openbox): the window covers the screen; what is not black is the
# picture's rectangle (within a pixel); at least 80 % of its pixels are the screen's colours.
# Each check is made again until it passes, for at most 30 s: a loaded machine draws late.
within() { [ $(( $1 - $2 )) -le 1 ] && [ $(( $2 - $1 )) -le 1 ]; }
full_screen() {  # W H
  local w=$1 h=$2 box bw bh bx by exact share
  fit "$w" "$h"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = "$h" ] || { echo "FAIL: full screen at ${w}x$h: window $WIDTH x $HEIGHT"; return 1; }
  import -window root "$work/full.png"
  box=$(convert "$work/full.png" -bordercolor black -border 1 -trim -format '%w %h %X %Y' info:)
  read -r bw bh bx by <<<"$box"
  bx=$((bx - 1)); by=$((by - 1))
  within "$bw" "$pw" && within "$bh" "$ph" && within "$bx" "$px" && within "$by" "$py" ||
    { echo "FAIL: full screen at ${w}x$h: the picture is ${bw}x${bh}+${bx}+${by}, expected ${pw}x${ph}+${px}+${py}"; return 1; }
  exact=$(convert "$work/full.png" -crop "${pw}x${ph}+${px}+${py}" +repage -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+):.*(#[0-9A-F]{6}).*/\2 \1/' | awk 'NR == FNR {p[$1] = 1; next} ($1 in p) {n += $2} END {print n + 0}' "$work/palette" -)
  share=$(( 100 * exact / (pw * ph) ))
  echo "full screen at ${w}x$h: picture ${pw}x${ph}+${px}+${py}, ${share} % of its pixels the screen's colours"
  [ "$share" -ge 80 ] || { echo "FAIL: full screen at ${w}x$h: only $share % of the pixels are the screen's colours"; return 1; }
}
for size in 1024x768 1366x768 1920x1080; do
  session "$size" openbox
  start_in_window "$momiro" "$work/window" --demo --fullscreen
  until_ok 30 full_screen "${size%x*}" "${size#*x}" || status=1
done

# At twice and four times the screen: the headless screenshot, each pixel a whole block.
scaled_screen() {  # SIZE SCALE
  local size=$1 s=$2 region geometry name gw gh gx gy diff bad=0
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "${WIDTH}x$HEIGHT" = "$size" ] || { echo "FAIL: full screen at $size: window $WIDTH x $HEIGHT"; return 1; }
  import -window root "$work/full.png"
  for region in "${regions[@]}"; do
    geometry=${region% *}; name=${region#* }
    read -r gw gh gx gy <<<"$(tr 'x+' '  ' <<<"$geometry")"
    convert "$work/reference.png" -crop "$geometry" +repage -scale "$((100 * s))%" "$work/ref-$name.png"
    convert "$work/full.png" -crop "$((gw * s))x$((gh * s))+$((gx * s))+$((gy * s))" +repage "$work/got-$name.png"
    diff=$(compare -metric AE "$work/ref-$name.png" "$work/got-$name.png" null: 2>&1 || true)
    echo "full screen at $size (scale $s), $name: $diff pixels differ"
    [ "$diff" = "0" ] || { echo "FAIL: full screen at $size: $name differs from the screenshot scaled by $s"; bad=1; }
  done
  return $bad
}
for case in "1280x800 2" "2560x1600 4"; do
  size=${case% *}; s=${case#* }
  session "$size" openbox
  start_in_window "$momiro" "$work/window" --demo --fullscreen
  until_ok 30 scaled_screen "$size" "$s" || status=1
done

# The window at 1366 x 768, where not even scale 2 fits: as large as fits with its frame, the
# picture filling its height.
session 1366x768 openbox
start_in_window "$momiro" "$work/window" --demo
fits_1366() {
  window_layout
  # The client's place as the X server has it (xdotool counts the frame in twice).
  read -r X Y <<<"$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')"
  echo "the window on 1366 x 768: ${WIDTH}x${HEIGHT}+${X}+${Y}, the picture ${pw}x${ph}"
  [ $((Y + HEIGHT)) -le 768 ] && [ $((X + WIDTH)) -le 1366 ] && [ "$HEIGHT" -gt 700 ] && [ "$ph" = "$HEIGHT" ] ||
    { echo "FAIL: the window on 1366 x 768 is ${WIDTH}x${HEIGHT}+${X}+${Y}"; return 1; }
}
until_ok 30 fits_1366 || status=1

# F11 twice, without a window manager and with one: the window it left, place and size
# (xwininfo), and the whole screen in between.
geometry() { xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'; }
# The geometry once it has settled: the same in three reads 0.3 s apart (at most 30 s).
settled() {
  local a b c
  for _ in $(seq 50); do
    a=$(geometry); sleep 0.3; b=$(geometry); sleep 0.3; c=$(geometry)
    [ "$a" = "$b" ] && [ "$b" = "$c" ] && break
  done
  echo "$c"
}
for wm in bare openbox; do
  session 1400x900 "$wm"
  start_in_window "$momiro" "$work/window" --demo
  before=$(settled)
  # Into the window, off the screen's middle: a new Xvfb's pointer starts there, and
  # --sync then waited 15 s for a motion that never came.
  xdotool mousemove --sync 701 451
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  # A loaded machine (and wine's window manager under openbox) takes its time over the
  # change: each geometry is read once it has settled, within 20 seconds.
  xdotool key F11
  for _ in $(seq 200); do sleep 0.1; full=$(geometry); [ "$full" = "1400x900+0+0" ] && break; done
  full=$(settled)
  xdotool key F11
  for _ in $(seq 200); do sleep 0.1; after=$(geometry); [ "$after" = "$before" ] && break; done
  after=$(settled)
  echo "F11 twice ($wm): $before, then $full, then $after"
  [ "$full" = "1400x900+0+0" ] || fail "F11 ($wm) gave $full, not the whole screen"
  [ "$after" = "$before" ] || fail "F11 twice ($wm) gave $after, not the window $before"
done

# Started full-screen, then F11: the window it comes back as fits the screen with its frame
# (the window manager's or wine's own), so the whole picture is seen: at 1280 x 800 a window
# of scale 2 is the whole screen and its title bar would push the hour labels off it.
# The outer window is the client's top-level ancestor (the frame around it).
outer() {
  local id=$1 parent
  for _ in 1 2 3 4 5 6; do
    parent=$(xwininfo -children -id "$id" | awk '/Parent window id:/ {print $4}')
    [ "$parent" = "$(xwininfo -root | awk '/Window id:/ {print $4}')" ] && break
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h, x, y}'
}
for size in 1280x800 1366x768 1024x768; do
  for wm in bare openbox; do
    session "$size" "$wm"
    start_in_window "$momiro" "$work/window" --demo --fullscreen
    w=${size%x*}; h=${size#*x}
    for _ in $(seq 300); do [ "$(geometry)" = "${w}x${h}+0+0" ] && break; sleep 0.1; done
    xdotool mousemove --sync $((w / 2 + 1)) $((h / 2 + 1))  # off the middle, as above
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key F11
    # Settled: the same outer place and size twice, 0.3 s apart, within 20 seconds (still
    # the whole screen counts as settled only after two seconds: at 1280 x 800 without a
    # window manager the window of scale 2 is the whole screen).
    last=
    for i in $(seq 67); do
      sleep 0.3
      now="$(geometry) $(outer "$win")"
      case "$i $now" in [1-6]" ${w}x${h}+0+0 "*) last=; continue ;; esac
      [ "$now" = "$last" ] && break
      last=$now
    done
    read -r ow oh ox oy <<<"$(outer "$win")"
    client=$(geometry)
    echo "--fullscreen, then F11 at $size ($wm): window $client, with its frame ${ow}x${oh}+${ox}+${oy}"
    cw=${client%%x*}; ch=${client#*x}; ch=${ch%%+*}; cy=${client##*+}
    # Under wine the window is sized by Windows' frame (borders of 4 pixels), and openbox
    # draws its own, 5 pixels at the bottom: below the picture, the frame may pass the
    # screen's edge by that pixel.
    bottom=$((oy + oh))
    if ! is_native "$momiro" && [ "$wm" = openbox ] && [ $((cy + ch)) -le "$h" ]; then bottom=$((bottom - 1)); fi
    [ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + ow)) -le "$w" ] && [ "$bottom" -le "$h" ] ||
      fail "--fullscreen, then F11 at $size ($wm): the window ${ow}x${oh}+${ox}+${oy} does not fit the screen"
    [ "$cw" -ge 640 ] && [ "$ch" -ge 400 ] || fail "--fullscreen, then F11 at $size ($wm): the window is $client"
  done
done

# A click at a fractional scale (full screen at 1366 x 768, the picture 1229 x 768): the
# middle of せつめい, pixel (572, 168) of the screen, mapped to the screen's pixels, opens
# the explanation. F12's picture of the screen then shows what the headless run shows.
session 1366x768 openbox
start_in_window "$momiro" "$work/window" --demo --fullscreen
# Clicked again only where F12's picture shows no explanation: a click that came while the
# program was still starting is lost, and a wrong place never shows it.
explained() {
  local before picture name region geometry diff bad=0 title=
  window_layout
  [ "$WIDTH" = 1366 ] && [ "$HEIGHT" = 768 ] || { echo "FAIL: full screen at 1366 x 768: window $WIDTH x $HEIGHT"; return 1; }
  before=$(ls "$work/window/kiroku/"*.png 2>/dev/null | wc -l)
  click_screen 572 168
  xdotool key F12
  for _ in $(seq 100); do [ "$(ls "$work/window/kiroku/"*.png 2>/dev/null | wc -l)" -gt "$before" ] && break; sleep 0.1; done
  picture=$(ls -t "$work/window/kiroku/"*.png 2>/dev/null | head -1)
  [ -n "$picture" ] && [ "$(ls "$work/window/kiroku/"*.png | wc -l)" -gt "$before" ] ||
    { echo "FAIL: F12 saved no picture after the click"; return 1; }
  # The file is made first and written on the picture's thread; the title names it when done.
  for _ in $(seq 100); do
    title=$(xdotool getwindowname "$win")
    [[ "${title//\\//}" == *"kiroku/$(basename "$picture")" ]] && break
    sleep 0.1
  done
  for region in "${regions[@]}"; do
    geometry=${region% *}; name=${region#* }
    convert "$work/explained.png" -crop "$geometry" +repage "$work/ref-$name.png"
    convert "$picture" -crop "$geometry" +repage "$work/got-$name.png"
    diff=$(compare -metric AE "$work/ref-$name.png" "$work/got-$name.png" null: 2>&1 || true)
    echo "clicked せつめい at 1229 x 768, $name: $diff pixels differ from the explanation shown headless"
    [ "$diff" = "0" ] || { echo "FAIL: the click at a fractional scale: $name is not the explanation's"; bad=1; }
  done
  return $bad
}
until_ok 30 explained || status=1
exit $status
