#!/usr/bin/env bash
# Live measurement: momiro --demo recording in the tenth-second mode, in a window under Xvfb
# (1400 x 900 x 24, the window at scale 2). After a warm-up it measures, over a window of
# time, the program's CPU share of one core (utime + stime), the X server's share and the
# program's peak memory (VmHWM). --screen WxH takes another screen size, --fullscreen starts
# the program full-screen on it.
# Usage: tools/measure_live.sh [--screen WxH] [--fullscreen] [MOMIRO] [WARMUP_S] [WINDOW_S]
set -euo pipefail
cd "$(dirname "$0")/.."
screen=1400x900; options=(--demo)
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --fullscreen) options+=(--fullscreen); shift ;;
    *) break ;;
  esac
done
momiro=$(realpath "${1:-build/momiro}")
warmup=${2:-10}
window=${3:-60}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

work=$(mktemp -d)
source tools/window_session.sh
trap close_window_session EXIT

start_xvfb "${screen}x24"
# Full screen as a desktop makes it: with a window manager, where openbox is installed.
wm_pid=
if [ ${#options[@]} -gt 1 ] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; close_window_session' EXIT
  sleep 1
fi
printf "' tenth-second sampling\r\nZikan=0\r\n" >"$work/KIATU.TXT"
start_in_window "$momiro" "$work" "${options[@]}"
sleep 1
window_layout
# The Start button: client cell (17, 2) of the panel at row 0, column 63, 3 x 11 cells; its
# middle is cell (19, 71) of the 8 x 16 cells.
click_screen $(( 71 * 8 + 4 )) $(( 19 * 16 + 8 ))

sleep "$warmup"
# CPU time in ns: the scheduler's own sum (utime + stime without the 10 ms granularity of
# the tick counts), or the tick counts where the kernel keeps no schedstat.
cpu_ns() {
  if [ -r "/proc/$1/schedstat" ]; then awk '{print $1}' "/proc/$1/schedstat"
  else awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f\n", ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"; fi
}
a0=$(cpu_ns "$app_pid"); x0=$(cpu_ns "$xvfb_pid"); t0=$(date +%s.%N)
sleep "$window"
a1=$(cpu_ns "$app_pid"); x1=$(cpu_ns "$xvfb_pid"); t1=$(date +%s.%N)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$app_pid/status")
import -window root "$work/live.png" 2>/dev/null && cp "$work/live.png" /tmp/momiro-live.png || true

awk -v screen="$screen${options[1]:+ full screen}" -v a="$((a1 - a0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hwm="$hwm" 'BEGIN {
  secs = t1 - t0
  app = 100 * a / 1e9 / secs; xs = 100 * x / 1e9 / secs; mib = hwm / 1024
  printf "%-40s %10s %10s\n", "measure (" int(secs + 0.5) " s, tenth-second recording, " screen ")", "result", "bar"
  printf "%-40s %9.3f%% %10s  %s\n", "momiro CPU share of one core", app, "< 0.2%", app < 0.2 ? "met" : "MISSED"
  printf "%-40s %9.3f%% %10s\n", "X server CPU share of one core", xs, ""
  printf "%-40s %7.1f MiB %10s  %s\n", "momiro peak memory (VmHWM)", mib, "< 20 MiB", mib < 20 ? "met" : "MISSED"
  exit !(app < 0.2 && mib < 20)
}'
