#!/usr/bin/env bash
# Live cost beside its floor, all side by side in one Xvfb session (1400 x 900 x 24), each
# program recording with its log:
#   --demo, tenth-second mode          against the window floor (tools/measure/window_floor.c:
#                                      a bare XCB window of the program's size that wakes
#                                      every 64 ms, sends the rectangles the program sends
#                                      per frame 7.8 times a second in one writev, and
#                                      writes and syncs 350 bytes a second), and against an
#                                      idle loop that only wakes every 64 ms;
#   --com 1=PTY on momiro-box, tenth   against the line floor (tools/measure/line_floor.c on a
#                                      momiro-box of its own: identify once, then every
#                                      64 ms the temperature and the pressure command, each
#                                      one-byte reply waited for with poll()), and against the
#                                      line floor and the window floor together (the program
#                                      on the line also sends its frames and writes its log);
#   --com 1=PTY on momiro-box, minute  against the line floor at that mode's rates
#                                      (temperature every 200 ms, pressure every 300 ms).
# CPU is the scheduler's own sum (/proc/PID/task/*/schedstat, every thread), over WINDOWS
# windows of WINDOW_S seconds after WARMUP_S seconds; it prints each share of one core, the
# ratio to its floor, and the program's peak memory.
# --screen WxH takes another screen size, --fullscreen starts each program full-screen on it
# (under openbox, where it is installed, as a desktop does).
# Usage: tools/measure/measure_live.sh [--screen WxH] [--fullscreen] [MOMIRO] [WARMUP_S] [WINDOW_S] [WINDOWS]
#   (momiro-box, line-floor and window-floor are taken from MOMIRO's build folder, or from
#   $TOOLS_DIR: the Linux build's for the Windows program, build-win/momiro-wine; $FLOOR is
#   another floor of the line and the idle loop, build-win/win-floor-wine for it:
#   TOOLS_DIR=build-win/host FLOOR=build-win/win-floor-wine)
set -euo pipefail
cd "$(dirname "$0")/../.."
screen=1400x900; extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --fullscreen) extra+=(--fullscreen); shift ;;
    *) break ;;
  esac
done
momiro=$(realpath "${1:-build/momiro}")
warmup=${2:-10}
window=${3:-25}
windows=${4:-3}
bin=${TOOLS_DIR:-$(dirname "$momiro")}
box=$bin/momiro-box
floor=${FLOOR:-$bin/line-floor}
window_floor=$bin/window-floor
[ -x "$box" ] && [ -x "$floor" ] && [ -x "$window_floor" ] ||
  { echo "need $box, $floor and $window_floor (cmake --build $bin)"; exit 2; }

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

work=$(mktemp -d)
source tools/harness/window_session.sh
others=()
trap 'for p in "${others[@]}"; do kill "$p" 2>/dev/null; done; close_window_session' EXIT

start_xvfb "${screen}x24"
if [ ${#extra[@]} -gt 0 ] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  others+=($!)
  sleep 1
fi

# A momiro-box of its own for each program on a line ($device).
start_box() {
  local out=$work/box$1.out
  "$box" >"$out" 2>/dev/null &
  others+=($!)
  for _ in $(seq 100); do
    [ -s "$out" ] && { device=$(head -n 1 "$out"); return; }
    sleep 0.05
  done
  echo "momiro-box named no device" >&2
  exit 1
}

# Starts momiro in a folder of its own with Zikan=$2 (60: a sample a minute, 0: ten a second)
# and presses Start; $1 names it.
declare -A pid
start_momiro() {
  local name=$1 zikan=$2
  shift 2
  mkdir -p "$work/$name"
  printf "' the mode\r\nZikan=%s\r\n" "$zikan" >"$work/$name/KIATU.TXT"
  start_in_window "$momiro" "$work/$name" "$@" "${extra[@]}"
  sleep 1
  window_layout
  # The Start button: client cell (17, 2) of the panel at row 0, column 63, 3 x 11 cells; its
  # middle is cell (19, 71) of the 8 x 16 cells.
  click_screen $(( 71 * 8 + 4 )) $(( 19 * 16 + 8 ))
  pid[$name]=$app_pid
  others+=("$app_pid")
  app_pid=
}

start_momiro demo 0 --demo
demo_size=("$WIDTH" "$HEIGHT")  # the window floor's, the program's window as it opened
start_box 1 && start_momiro line 0 --com "1=$device"
start_box 2 && start_momiro minute 60 --com "1=$device"
"$floor" --idle 64 & pid[idle]=$!; others+=($!)
start_box 3 && { "$floor" "$device" 64 64 & pid[floor]=$!; others+=($!); }
start_box 4 && { "$floor" "$device" 200 300 & pid[floor_minute]=$!; others+=($!); }
mkdir -p "$work/window"
"$window_floor" "${demo_size[@]}" "$work/window/log.txt" & pid[window]=$!; others+=($!)

# CPU time in ns of every thread of PID.
cpu_ns() {
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    sum=$(( sum + $(awk '{print $1}' "$t" 2>/dev/null || echo 0) ))
  done
  echo "$sum"
}

sleep "$warmup"
names=(demo window idle line floor minute floor_minute)
declare -A share
for ((w = 1; w <= windows; ++w)); do
  declare -A c0
  for n in "${names[@]}"; do c0[$n]=$(cpu_ns "${pid[$n]}"); done
  t0=$(date +%s%N)
  sleep "$window"
  t1=$(date +%s%N)
  for n in "${names[@]}"; do
    share[$n]+="$(awk -v c="$(( $(cpu_ns "${pid[$n]}") - ${c0[$n]} ))" -v t="$(( t1 - t0 ))" 'BEGIN { printf "%.3f", 100 * c / t }') "
  done
done

printf "%-44s %-24s %-24s %s\n" "run (tenth seconds with the log unless said)" "CPU, one core (%)" "its floor (%)" "ratio"
row() {
  awk -v label="$1" -v a="${share[$2]}" -v f="${share[$3]}" -v floor="$4" 'BEGIN {
    n = split(a, x, " "); split(f, y, " ")
    for (i = 1; i <= n; ++i) { r = y[i] > 0 ? x[i] / y[i] : 0; rs = rs sprintf("%.2f ", r) }
    printf "%-44s %-24s %-24s %s\n", label, a, f " (" floor ")", rs
  }'
}
# The program on the line does both floors' jobs: its frames and log besides the exchanges.
for w in $(seq "$windows"); do
  share[both]+="$(awk -v a="${share[floor]}" -v b="${share[window]}" -v i="$w" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "%.3f", x[i] + y[i] }') "
done
row "--demo" demo window "window floor"
row "--demo" demo idle "idle loop, 64 ms"
row "--com 1=PTY on momiro-box" line floor "line floor, 64 ms"
row "--com 1=PTY on momiro-box" line both "line + window floor"
row "per-minute mode, --com 1=PTY on momiro-box" minute floor_minute "line floor, 200/300 ms"
for n in demo line minute; do
  printf "peak memory of %-8s %s\n" "$n" "$(awk '/VmHWM/ {printf "%.1f MiB", $2 / 1024}' "/proc/${pid[$n]}/status")"
done
