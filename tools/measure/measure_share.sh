#!/usr/bin/env bash
# What sharing the screen costs, side by side in one Xvfb session (1400 x 900 x 24): two
# programs recording --demo in the tenth-second mode with their logs, one without sharing,
# one sharing on 127.0.0.1 to CLIENTS pages (tools/measure/share_load.py: plain WebSocket clients that
# read everything, each from an address of its own). CPU is the scheduler's own sum
# (/proc/PID/task/*/schedstat) over WINDOW_S seconds after WARMUP_S: the program's main thread
# and the whole program, each as a share of one core, and their ratios; the bytes per client
# per second; the sharing program's log, whose stamps must stay a tenth apart. With MINUTE_S
# > 0 a third program shares the per-minute mode to the same number of pages for that long
# (its bytes per client per second: a sample a minute, the readings between).
# Usage: tools/measure/measure_share.sh [MOMIRO] [CLIENTS] [WARMUP_S] [WINDOW_S] [MINUTE_S]
set -euo pipefail
cd "$(dirname "$0")/../.."
momiro=$(realpath "${1:-build/momiro}")
clients=${2:-40}
warmup=${3:-10}
window=${4:-30}
minute=${5:-0}

work=$(mktemp -d)
source tools/harness/window_session.sh
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; close_window_session' EXIT
start_xvfb 1400x900x24

# Starts a program recording with Zikan=MODE (0 tenth-second, 60 per-minute) in folder NAME: $pid,
# $port (when sharing).
start_recording() {
  local name=$1 mode=$2
  shift 2
  mkdir "$work/$name"
  printf "' measured\r\nZikan=%s\r\n" "$mode" >"$work/$name/KIATU.TXT"
  start_in_window "$momiro" "$work/$name" --demo --scale 1 "$@"
  pid=$(xdotool getwindowpid "$win")
  pids+=("$app_pid")
  port=
  [ $# -eq 0 ] || await_shared_address || { echo "the title names no address: $title"; exit 1; }
  window_layout
  click_screen 250 200  # the address's picture away (nothing without sharing)
  click_screen 572 296  # スタート
}

# ns on a CPU: the main thread, and all the program's threads.
main_ns() { awk '{print $1}' "/proc/$1/task/$1/schedstat"; }
all_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {print s}'; }

start_recording plain 0
plain=$pid
start_recording shared 0 --share=127.0.0.1:0
shared=$pid
shared_port=$port
/usr/bin/python3 tools/measure/share_load.py "$shared_port" "$clients" "$warmup" "$window" >"$work/load.txt" &
load=$!
sleep "$warmup"
a0=$(main_ns "$plain"); A0=$(all_ns "$plain"); b0=$(main_ns "$shared"); B0=$(all_ns "$shared")
sleep "$window"
a1=$(main_ns "$plain"); A1=$(all_ns "$plain"); b1=$(main_ns "$shared"); B1=$(all_ns "$shared")
wait "$load"
share() { awk -v d="$(( $2 - $1 ))" -v w="$window" 'BEGIN { printf "%.3f %%", d / (w * 1e7) }'; }
ratio() { awk -v a="$(( $2 - $1 ))" -v b="$(( $4 - $3 ))" 'BEGIN { printf "%.2fx", b / a }'; }
echo "tenth-second mode, $window s after $warmup s, one core = 100 %:"
echo "  without sharing: main thread $(share "$a0" "$a1"), whole program $(share "$A0" "$A1")"
echo "  sharing to $clients: main thread $(share "$b0" "$b1"), whole program $(share "$B0" "$B1")"
echo "  ratios: main thread $(ratio "$a0" "$a1" "$b0" "$b1"), whole program $(ratio "$A0" "$A1" "$B0" "$B1")"
echo "  $(cat "$work/load.txt")"
echo "  peak memory: without $(grep VmHWM /proc/$plain/status | awk '{print $2}') KiB, sharing $(grep VmHWM /proc/$shared/status | awk '{print $2}') KiB"
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done
pids=()
log=$(ls "$work/shared/kiroku/"*.csv | head -1)
echo "  the sharing program's log: $(tenth_stamps "$log" 0 || true)"

if [ "$minute" -gt 0 ]; then
  start_recording minute 60 --share=127.0.0.1:0
  /usr/bin/python3 tools/measure/share_load.py "$port" "$clients" 5 "$minute" | sed 's/^/per-minute mode: /'
fi
