#!/usr/bin/env bash
# The event loop is the one place that waits: no poll, select, Sleep, sleep_for, usleep,
# nanosleep, emscripten_sleep, WaitFor...Object... or MsgWait... in the program's sources
# outside the places listed here, each with why it may wait. A new wait elsewhere fails this check.
# Usage: check_waits.sh [SRC]
set -euo pipefail
src="${1:-$(dirname "$0")/../../src}"
# path:what it is. Only the loop's waits: the host's wait that the loop calls (and whatever
# else waits, such as a script's real time, a driver's receive given a wait by its tests or
# momiro-box's loop, calls it too), and the windows' own waits (the loop hands them its
# sources).
allowed=(
  "platform/os/posix/wait_posix.cpp:the loop's wait where no window waits (poll)"
  "platform/os/win32/wait_win32.cpp:the loop's wait where no window waits (WaitForMultipleObjects, Sleep)"
  "platform/window/sdl/display_sdl.cpp:the window's wait for the X connection and the loop's sources (poll)"
  "platform/window/win32/display_win32.cpp:the window's wait for its messages and the loop's sources (MsgWaitForMultipleObjectsEx)"
)
pattern='(\bpoll|\bppoll|\bselect|\bpselect|\bSleep|\bSleepEx|sleep_for|sleep_until|\busleep|\bnanosleep|\bclock_nanosleep|\bemscripten_sleep|WaitFor[A-Za-z]*Object[A-Za-z]*|MsgWait[A-Za-z]*)[[:space:]]*\('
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
