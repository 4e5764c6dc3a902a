#!/usr/bin/env bash
# What a box that floods the line costs: momiro-box --flood on a pseudo-terminal, momiro
# headless on it in the tenth-second mode; after a warm-up, the program's CPU share of one
# core over a window of time, and its reads and wake-ups (the waits it slept in) a second.
# Usage: tools/measure/measure_flood.sh [MOMIRO] [MOMIRO-BOX] [WARMUP_S] [WINDOW_S]
set -euo pipefail
cd "$(dirname "$0")/../.."
momiro=$(realpath "${1:-build/momiro}")
box=$(realpath "${2:-build/momiro-box}")
warmup=${3:-3}
window=${4:-20}
work=$(mktemp -d)
box_pid=; app_pid=
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null; rm -rf "$work"' EXIT

"$box" --flood >"$work/box.out" 2>/dev/null &
box_pid=$!
device=
for _ in $(seq 100); do device=$(head -n 1 "$work/box.out" 2>/dev/null) && [ -n "$device" ] && break; sleep 0.05; done
printf "' tenth-second sampling\r\nZikan=0\r\n" >"$work/KIATU.TXT"
(cd "$work" && exec "$momiro" --headless --com "1=$device") >/dev/null 2>&1 &
app_pid=$!
sleep "$warmup"
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
reads() { awk '/^syscr/ {print $2}' "/proc/$1/io"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
a0=$(cpu_ns "$app_pid"); r0=$(reads "$app_pid"); w0=$(wakes "$app_pid"); t0=$(date +%s.%N)
sleep "$window"
a1=$(cpu_ns "$app_pid"); r1=$(reads "$app_pid"); w1=$(wakes "$app_pid"); t1=$(date +%s.%N)
awk -v a="$((a1 - a0))" -v r="$((r1 - r0))" -v w="$((w1 - w0))" -v t0="$t0" -v t1="$t1" 'BEGIN {
  share = 100 * a / 1e9 / (t1 - t0)
  printf "momiro CPU share of one core with a flooding box: %.3f%% (bar < 2%%); a second: %.0f reads, %.0f wake-ups\n",
         share, r / (t1 - t0), w / (t1 - t0)
  exit !(share < 2)
}'
