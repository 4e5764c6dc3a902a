#!/usr/bin/env bash
# The shared screen in a window under Xvfb: --share on 127.0.0.1 (a port the system picks,
# read back from the window's title), the QR code over the screen decodes to the title's
# address, and a headless chromium page follows a tenth-second recording through Start,
# samples, the settings window, the explanation box, a stop and a reset, equal at each step
# to the program's own F12 picture (tests/ui/share_follow.py); a page opened late gets the
# whole screen first. F10 then stops the sharing: the title loses the address and the page
# says it lost the connection.
# Usage: share_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, xdotool, ImageMagick,
# zbarimg, chromium or python3-websocket)
set -euo pipefail
momiro=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
for tool in Xvfb xdotool import compare identify convert zbarimg chromium; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
/usr/bin/python3 -c "import websocket" 2>/dev/null || { echo "skipped: no python3-websocket"; exit 77; }

work=$(mktemp -d)
source "$here/../../tools/harness/window_session.sh"
chrome_pid=
finish() {
  [ -n "$chrome_pid" ] && kill "$chrome_pid" 2>/dev/null
  close_window_session
}
trap finish EXIT

start_xvfb 1400x900x24
mkdir "$work/window"
printf "' tenth-second sampling\r\nZikan=0\r\n" >"$work/window/KIATU.TXT"
start_in_window "$momiro" "$work/window" --demo --scale 1 --share=127.0.0.1:0
await_shared_address || { echo "FAIL: the title names no address: $title"; cat "$work/momiro.log"; exit 1; }
echo "title: $title"
window_layout
[ "$scale" = 1 ] || { echo "FAIL: the window is at scale $scale"; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true

# The overlay's QR code, read off the program's own picture of the screen.
xdotool key F12
for _ in $(seq 100); do
  qr=$(ls "$work/window/kiroku/"*.png 2>/dev/null | head -1 || true)
  [ -n "$qr" ] && break
  sleep 0.1
done
sleep 0.5
decoded=$(zbarimg --quiet --raw "$qr" || true)
echo "QR code: $decoded"
[ "$decoded" = "$url" ] || { echo "FAIL: the QR code reads '$decoded', not $url"; exit 1; }
rm -f "$work/window/kiroku/"*.png

# A click anywhere takes the overlay away (and presses nothing: the graph's middle).
click_screen 250 200

# Its temporary files too in the test's folder (it leaves one in TMPDIR when it is killed).
mkdir "$work/chrome-tmp"
TMPDIR=$work/chrome-tmp chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/chrome" \
  --remote-debugging-port=0 --window-size=1280,800 "$url" >"$work/chrome.log" 2>&1 &
chrome_pid=$!
devtools=
for _ in $(seq 200); do
  devtools=$(head -1 "$work/chrome/DevToolsActivePort" 2>/dev/null || true)
  [ -n "$devtools" ] && break
  sleep 0.1
done
[ -n "$devtools" ] || { echo "FAIL: chromium did not start"; cat "$work/chrome.log"; exit 1; }

/usr/bin/python3 "$here/share_follow.py" "$devtools" "$url" $((X + ox)) $((Y + oy)) "$work/window/kiroku"

# While sharing, the teacher's window shows what it shows without: its pixels are the
# program's own picture of the screen (at scale 1, pixel for pixel), taken at the same moment
# (tried again where the readings moved in between).
same_window=
for _ in $(seq 10); do
  before=$(ls "$work/window/kiroku/"*.png | wc -l)
  xdotool key F12
  import -window "$win" "$work/window-now.png"
  for _ in $(seq 100); do
    [ "$(ls "$work/window/kiroku/"*.png | wc -l)" -gt "$before" ] && break
    sleep 0.05
  done
  sleep 0.3
  newest=$(ls -t "$work/window/kiroku/"*.png | head -1)
  differ=$(compare -metric AE "$newest" "$work/window-now.png" null: 2>&1 || true)
  if [ "$differ" = 0 ]; then same_window=1; break; fi
done
[ -n "$same_window" ] || { echo "FAIL: while sharing the window differs from the program's picture ($differ pixels)"; exit 1; }
echo "while sharing, the window equals the program's picture (0 pixels differ)"

# F10 stops sharing: the address leaves the title.
xdotool key F10
for _ in $(seq 50); do
  title=$(xdotool getwindowname "$win")
  grep -q 'http://' <<<"$title" || break
  sleep 0.1
done
echo "after F10: $title"
if grep -q 'http://' <<<"$title"; then echo "FAIL: the title still names the address"; exit 1; fi
curl -s --max-time 2 "$url" >/dev/null && { echo "FAIL: still served after F10"; exit 1; }
echo "ok"
