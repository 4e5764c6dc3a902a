# Shell functions to serve the simulated box on a pseudo-terminal, sourced by the tests that
# read it over the real serial driver (tests/box_*.sh, tests/app/log_*.sh). The script sets
# $box (momiro-box) first and calls stop_boxes when it ends.

box_pid=; device=; box_pids=()

# Starts momiro-box with the options given after OUT (its standard output in OUT, its
# standard error in OUT.err) and returns once it has named its pseudo-terminal ($box_pid,
# $device); 1 when it ends first or names no character device. Up to 30 s: a sanitizer
# build on a loaded machine starts slowly.
start_momiro_box() {
  local out=$1
  shift
  "$box" "$@" >"$out" 2>"$out.err" &
  box_pid=$!
  box_pids+=("$box_pid")
  device=
  for _ in $(seq 600); do
    device=$(head -n 1 "$out" 2>/dev/null)
    [ -n "$device" ] && break
    kill -0 "$box_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -c "$device" ]
}

# Ends the box started last and waits until it has gone (nothing in it fails a script under
# set -e).
kill_box() {
  [ -n "$box_pid" ] || return 0
  local p kept=()
  kill "$box_pid" 2>/dev/null || true
  wait "$box_pid" 2>/dev/null || true
  for p in "${box_pids[@]}"; do [ "$p" = "$box_pid" ] || kept+=("$p"); done
  box_pids=("${kept[@]}"); box_pid=
}

# The box started last unplugged: ended, and LINK (the fixed name the program opens) pointed
# at nothing. A pseudo-terminal's number is soon another program's (the suite runs many
# boxes at once), and a link left pointing at it would put a stranger on the line.
unplug_box() {
  kill_box
  ln -sfn "$(dirname "$1")/no-box" "$1"
}

# Ends every box the script started.
stop_boxes() {
  local p
  for p in "${box_pids[@]}"; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  box_pids=(); box_pid=
  return 0
}

# Waits up to SECONDS (default 60, a bound for a loaded machine) until FILE has a line that
# matches PATTERN (grep's).
await_line() {
  local file=$1 pattern=$2 seconds=${3:-60}
  for _ in $(seq $((seconds * 20))); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
