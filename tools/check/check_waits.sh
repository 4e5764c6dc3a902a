#!/usr/bin/env bash
# The event loop is the one place that waits: no poll, select, Sleep, sleep_for, usleep,
# nanosleep, WaitFor...Object... or MsgWait... in the program's sources outside the places
# listed here, each with why it may wait. A new wait elsewhere fails this check.
# Usage: check_waits.sh [SRC]
set -euo pipefail
src="${1:-$(dirname "$0")/../../src}"
# path:what it is. The loop's waits: the host's wait that the loop calls, and the windows'
# own waits (the loop hands them its sources).
allowed=(
  "platform/os/posix/wait_posix.cpp:the loop's wait where no window waits (poll)"
  "platform/os/win32/wait_win32.cpp:the loop's wait where no window waits (WaitForMultipleObjects)"
  "platform/window/sdl/display_sdl.cpp:the window's wait for the X connection and the loop's sources (poll)"
  "platform/window/win32/display_win32.cpp:the window's wait for its messages and the loop's sources (MsgWaitForMultipleObjectsEx)"
  "app/momiro_box.cpp:momiro-box, a program of its own: its loop serving the pseudo-terminal"
  "app/script.cpp:the script backend's wait: a script's sleep takes real time as well"
  "platform/os/web/wait_web.cpp:the loop's wait on the page where no canvas waits (the page's timer)"
  "platform/os/web/libc_web.cpp:the page's sleep itself, which awaits the page's timer instead of spinning"
  # A receive given a wait of its own still waits in the termios driver: only the driver's
  # tests ask for one (the program's readings, identifications and discards never do; the
  # Windows driver's like wait goes through its table of system calls).
  "platform/os/posix/serial_termios.cpp:a receive's own wait, which only the driver's tests ask for"
)
pattern='(\bpoll|\bppoll|\bselect|\bpselect|\bSleep|\bSleepEx|sleep_for|sleep_until|\busleep|\bnanosleep|\bclock_nanosleep|WaitFor[A-Za-z]*Object[A-Za-z]*|MsgWait[A-Za-z]*)[[:space:]]*\('
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  file=${file#"$src"/}
  ok=
  for entry in "${allowed[@]}"; do [ "${entry%%:*}" = "$file" ] && ok=1; done
  if [ -z "$ok" ]; then
    [ $status -eq 0 ] && echo "a wait outside the loop's (see tools/check/check_waits.sh):"
    echo "  ${hit#"$src"/}"
    status=1
  fi
done < <(grep -rnE "$pattern" "$src" --include='*.cpp' --include='*.h' | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
[ $status -eq 0 ] && echo "waits: only in the loop's wait and the places listed"
exit $status
