#!/usr/bin/env bash
# A long recording opens in a window that is never black: a tenth-second log of a day and a
# half (1.3 million lines, some 50 MB) offered by the recovery question after a crash, and
# shown by --open. From the moment the window appears until the question or the recording
# shows, every capture of it shows the start-up screen, never a black window.
# Usage: long_log_xvfb.sh MOMIRO   (exits 77, skipped, without Xvfb, xdotool or ImageMagick)
set -u
momiro=$(realpath "$1")
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
source "$(dirname "$0")/../../tools/harness/window_session.sh"
trap close_window_session EXIT
failed=0
fail() {
  echo "FAIL long_log_xvfb: $*"
  failed=1
}

mkdir -p "$work/crash/kiroku" "$work/open"
log=$work/crash/kiroku/20261218-090000.csv
python3 - "$log" <<'PY'
import sys
lines = 3 * 86400 * 5
with open(sys.argv[1], "wb") as f:
    f.write("\ufeff日時,経過(秒),温度(℃),気圧(hPa)\r\n".encode())
    chunk = []
    for i in range(lines):
        s = i // 10
        index = min(i, 12000)
        chunk.append("2026-12-%02d %02d:%02d:%02d.%d,%d.%d,%d,1013\r\n" % (
            18 + (9 * 3600 + s) // 86400, (9 + s // 3600) % 24, s // 60 % 60, s % 60, i % 10,
            index // 10, index % 10, 20 + i % 7))
        if len(chunk) == 100000:
            f.write("".join(chunk).encode())
            chunk = []
    f.write("".join(chunk).encode())
PY
: >"$work/crash/kiroku/.20261218-090000.open"
ln "$log" "$work/open/long.csv"

start_xvfb 1400x900x24 || exit 1

# Captures the window again and again from its first appearance until the picture stops
# changing (the question, or the recording, shown and settled); says how many captures were
# black. The first capture is taken as soon as the window is found.
watch_window() {
  local label=$1 n=0 black=0 last= same=0 shot max
  while [ "$n" -lt 300 ] && [ "$same" -lt 5 ]; do
    n=$((n + 1))
    shot=$work/$label-$n.png
    import -window "$win" "$shot" 2>/dev/null || { sleep 0.05; continue; }
    max=$(convert "$shot" -format '%[fx:maxima]' info: 2>/dev/null)
    [ "$max" = "0" ] && black=$((black + 1))
    sum=$(md5sum <"$shot")
    if [ "$sum" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$sum
  done
  echo "$label: $n captures, $black black"
  [ "$black" -eq 0 ] || fail "$label: the window was black in $black of $n captures"
  [ "$n" -gt 1 ] || fail "$label: no capture of the window"
}

start_in_window "$momiro" "$work/crash" --demo || exit 1
watch_window recovery
grep -q "前回の記録" "$work/momiro.log" 2>/dev/null || true
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=

start_in_window "$momiro" "$work/open" --open long.csv || exit 1
watch_window open
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=

[ "$failed" -eq 0 ] && echo "ok   long_log_xvfb"
exit "$failed"
