#!/usr/bin/env bash
# The command line and what the program says when it cannot go on: no display, a script
# that is no file, options that exclude each other, and the reason named before each port
# prompt. Usage: command_line.sh MOMIRO MOMIRO-BOX
set -u
# Under the sanitizers, what libdbus keeps (below SDL) is not the program's leak.
export LSAN_OPTIONS="suppressions=$(realpath "$(dirname "$0")")/../lsan_third_party.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
momiro=$(realpath "$1")
box=$(realpath "$2")
work=$(mktemp -d)
source "$(dirname "$0")/../../tools/harness/box_session.sh"
finish() {
  stop_boxes
  rm -rf "$work"
}
trap finish EXIT
failed=0
fail() {
  echo "FAIL command_line: $*"
  sed 's/^/    /' "$work/err" | head -5
  failed=1
}

# Runs momiro in $work with a time limit; status and err as it left them.
run() {
  (cd "$work" && timeout 20 "$@" >"$work/out" 2>"$work/err")
  status=$?
}

# No usable display: one line naming the display, status 1; --headless, which shows nothing,
# is no hint for it.
for display in ":987" ""; do
  run env DISPLAY="$display" WAYLAND_DISPLAY= "$momiro" --demo
  [ "$status" -eq 1 ] || fail "DISPLAY='$display': status $status, expected 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "DISPLAY='$display': not one line on standard error"
  grep -q -- "--headless" "$work/err" && fail "DISPLAY='$display': --headless offered for a window"
  if [ -n "$display" ]; then grep -qF "$display" "$work/err" || fail "the display $display is not named"
  else grep -q "DISPLAY is not set (start momiro on the desktop" "$work/err" || fail "no word that DISPLAY is not set"; fi
done

# A display driver of SDL that shows no window is refused as no display is, naming it.
for driver in dummy offscreen; do
  run env SDL_VIDEODRIVER=$driver "$momiro" --demo
  [ "$status" -eq 1 ] || fail "SDL_VIDEODRIVER=$driver: status $status, expected 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "SDL_VIDEODRIVER=$driver: not one line on standard error"
  grep -q "video driver $driver (SDL_VIDEODRIVER) shows none" "$work/err" || fail "SDL_VIDEODRIVER=$driver: the driver not named"
done

# A recording to open is one file, given by --open or alone.
for args in "one.csv two.csv" "--open one.csv one.csv"; do
  # shellcheck disable=SC2086
  run "$momiro" $args --headless
  [ "$status" -eq 2 ] || fail "momiro $args: status $status, expected 2"
  grep -q "one recording to open" "$work/err" || fail "momiro $args: no word of one recording"
done
run "$momiro" missing.csv --headless
[ "$status" -eq 2 ] && grep -qx "momiro: missing.csv: no such file" "$work/err" || fail "momiro missing.csv: status $status"

# Scripts that are no readable file, options that exclude each other: status 2.
mkdir "$work/dir"
mkfifo "$work/fifo"
for args in "--script $work/dir" "--script $work/fifo" "--script $work/none" \
            "--demo --com 1=/dev/null --headless" "--com 1=/dev/null --com 1=/dev/zero --headless"; do
  # shellcheck disable=SC2086
  run "$momiro" $args
  [ "$status" -eq 2 ] || fail "momiro $args: status $status, expected 2"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "momiro $args: not one line on standard error"
done

# Before each port prompt, one line on standard error names the device and what is wrong.
# The script answers the prompt once with an empty text (the same port again) and ends.
printf 'start\nclick InputBox.OK\nprint dialog\n' >"$work/prompt.script"
prompt_reason() {  # COM1's device, the words expected in the line
  run "$momiro" --com "1=$1" --script "$work/prompt.script"
  [ "$status" -eq 0 ] || fail "$1: status $status"
  local lines
  lines=$(grep -c "^momiro: COM1: " "$work/err")
  [ "$lines" -eq 2 ] || fail "$1: $lines reason lines for two prompts, expected 2"
  grep "^momiro: COM1: " "$work/err" | head -1 | grep -qF "$2" || fail "$1: the reason does not say '$2'"
}
prompt_reason "$work/none" "$work/none: no such device"
touch "$work/plain"
prompt_reason "$work/plain" "$work/plain: not a serial port"

start_momiro_box "$work/box.out" || fail "momiro-box named no device"
# The holder is the process that keeps the lock (no child of it outlives the kill below).
( exec 9<"$device"; flock -x 9; exec sleep 60 ) &
holder=$!
# The port is busy once the holder has its lock, however long a loaded machine takes.
for _ in $(seq 600); do flock -n "$device" true || break; sleep 0.05; done
prompt_reason "$device" "$device: busy"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
# A device the user may not open: the hint of the dialout group (as root, only as nobody).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chmod 600 "$device"
  chmod 755 "$work"
  # The script named from the folder it runs in: nobody may not pass the folders above it (a
  # temp folder of the suite's own).
  run setpriv --reuid=nobody --regid=nogroup --clear-groups "$momiro" --com "1=$device" --script prompt.script
  grep -q "^momiro: COM1: $device: permission denied.*dialout" "$work/err" || fail "no word of permission and the dialout group"
fi
# Clear-to-send down, on the simulated box.
printf 'box cts off\nstart\nclick InputBox.OK\nprint dialog\n' >"$work/cts.script"
run "$momiro" --script "$work/cts.script"
grep -q "^momiro: COM1: clear-to-send" "$work/err" || fail "no word of clear-to-send"

[ "$failed" -eq 0 ] && echo "ok   command_line"
exit "$failed"
