# Shell functions to run the program in a window of a private Xvfb, sourced by
# tools/measure/measure_live.sh and tests/window_xvfb.sh. Each script makes its scratch directory
# $work first and calls close_window_session when it ends.

xvfb_pid=; app_pid=; win=; private_wine=

# Whether PROGRAM is a native one; the Windows program is started through a wrapper script
# that runs it under wine.
is_native() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# A test of the Windows program calls this first (it does nothing for a native one): the
# program then runs in a wine of the test's own, a prefix of hard links to the build's (the
# registry files copied, which wine rewrites), whose server and desktop start_xvfb starts on
# the test's own Xvfb and close_window_session ends. Wine takes its monitor, the screen's
# size, from the display its desktop started on, and a desktop started without a display (a
# headless run first) or on another test's Xvfb gives no window at all or the wrong screen.
use_private_wine() {
  is_native "$1" && return 0
  local base=${WINEPREFIX:-$(dirname "$(realpath "$1")")/.wine} f
  mkdir -p "$work/wine"
  if [ -d "$base/drive_c" ]; then
    cp -al "$base/drive_c" "$base/dosdevices" "$work/wine/" 2>/dev/null || cp -a "$base/drive_c" "$base/dosdevices" "$work/wine/"
    for f in "$base"/*.reg "$base"/.update-timestamp; do [ -f "$f" ] && cp "$f" "$work/wine/"; done
  fi
  export WINEPREFIX=$work/wine WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winedbg.exe=d;mscoree=d;mshtml=d}
  private_wine=1
}

# Ends every process of the test's own wine, and waits until its server has gone.
stop_private_wine() {
  [ -n "$private_wine" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# The test's wine on the display just started: a server that stays until stopped, and wine's
# desktop, so the first program's window does not wait for them and the next one finds them.
start_private_wine() {
  stop_private_wine
  wineserver -p 2>/dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  (exec wine explorer /desktop) >/dev/null 2>&1 </dev/null &
}

# Starts Xvfb on a free display with one screen of the given geometry (WxHxDEPTH), points
# DISPLAY at it and returns once it answers a client. The number is read from a file of this
# start's own: a script that starts a second Xvfb would otherwise read the first one's
# number, left in a shared file, before the new server had emptied it. A server that names
# its number and then ends or does not answer (once in CI, while another test's server was
# ending) is replaced by a new one. It never resets (-noreset): by default it resets when its
# last client leaves, which closes every connection, also one whose set-up is still under
# way, so a program started as a short client (xdotool) ended found no display ("x11 not
# available"; 3 in 2400 starts of twenty sessions at once).
start_xvfb() {
  local file number attempt
  stop_private_wine  # its desktop was on the display before
  for attempt in 1 2 3 4 5; do
    file=$(mktemp "$work/display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$file" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    number=
    for _ in $(seq 300); do
      number=$(head -n 1 "$file") && [ -n "$number" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$file"
    if [ -n "$number" ]; then
      export DISPLAY=":$number"
      export XDG_RUNTIME_DIR="$work"
      for _ in $(seq 300); do
        if xdotool getdisplaygeometry >/dev/null 2>&1; then
          [ -z "$private_wine" ] || start_private_wine
          return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    echo "Xvfb (attempt $attempt) did not start or does not answer on :$number:"
    cat "$work/xvfb.log"
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    sleep 0.5
  done
  return 1
}

# Starts MOMIRO in DIRECTORY, with the options given after it (--demo without any), and
# waits for its window ($app_pid, $win).
start_in_window() {
  local momiro=$1 directory=$2
  shift 2
  [ $# -gt 0 ] || set -- --demo
  (cd "$directory" && exec "$momiro" "$@") >"$work/momiro.log" 2>&1 &
  app_pid=$!
  # The visible one: a program under wine has hidden windows of its own as well. Up to 30 s:
  # a sanitizer build on a loaded machine takes seconds to show it.
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1) && [ -n "$win" ] && return 0
    sleep 0.1
  done
  echo "no window appeared"
  cat "$work/momiro.log"
  echo "--- Xvfb on $DISPLAY:"
  cat "$work/xvfb.log"
  return 1
}

# The picture's size and offset in the window as the program fits it ($pw, $ph, $ox, $oy:
# the limiting side filled, the other rounded to the nearest pixel, centred), its whole-number
# scale ($scale), and the window's place and size ($X, $Y, $WIDTH, $HEIGHT).
window_layout() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  if [ $((WIDTH * 400)) -le $((HEIGHT * 640)) ]; then pw=$WIDTH; ph=$(( (WIDTH * 400 + 320) / 640 ))
  else ph=$HEIGHT; pw=$(( (HEIGHT * 640 + 200) / 400 )); fi
  scale=$(( pw / 640 > 0 ? pw / 640 : 1 ))
  ox=$(( (WIDTH - pw) / 2 )); oy=$(( (HEIGHT - ph) / 2 ))
}

# Clicks the screen's pixel (x, y) of 640 x 400 in the window, at the middle of the window
# pixels that show it (after window_layout).
click_screen() {
  xdotool mousemove --sync $(( X + ox + (2 * $1 + 1) * pw / 1280 )) $(( Y + oy + (2 * $2 + 1) * ph / 800 )) click 1
}

# Runs the command until it succeeds, for at most SECONDS (a loaded machine draws and
# settles late), and prints only the last attempt's output; its status is the last one's.
# The command runs in a subshell: what it sets is not kept.
until_ok() {
  local end=$((SECONDS + $1)) out status
  shift
  while :; do
    status=0
    out=$("$@" 2>&1) || status=$?
    if [ "$status" -eq 0 ] || [ "$SECONDS" -ge "$end" ]; then break; fi
    sleep 0.2
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$status"
}

# Waits up to 30 s, while the process PID runs, for the message box titled "momiro" that
# the Windows program shows ($box); 1 when none came.
await_message_box() {
  box=
  for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^momiro$' 2>/dev/null | head -1) && [ -n "$box" ] && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# Presses OK on the message box ($box) until the process PID has ended, up to 10 s: Return
# once the box has the focus (it may still be mapping); 1 when PID still runs.
close_message_box() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    xdotool windowfocus "$box" key Return 2>/dev/null
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}

# Waits up to 10 s for the window's title to name the address it shares on 127.0.0.1
# ($url, http://127.0.0.1:PORT/, and $port; $title the title last read); 1 when it names none.
await_shared_address() {
  url=; port=
  for _ in $(seq 100); do
    title=$(xdotool getwindowname "$win" 2>/dev/null || true)
    url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' <<<"$title" || true)
    [ -n "$url" ] && break
    sleep 0.1
  done
  port=${url#http://127.0.0.1:}; port=${port%/}
  [ -n "$url" ]
}

# The stamps of a tenth-second log's samples against the first sample's plus a tenth each,
# up to the time of day UNTIL (HH:MM:SS.frac) where given: prints how many and how far they
# stray, and succeeds when there are more than LEAST and they spread less than 0.15 s (the
# one tenth by which a stamp near a tenth's edge can round either way; a sample that came
# late moves every stamp after it).
tenth_stamps() {
  local log=$1 least=$2 until=${3:-99:00:00}
  awk -F, -v least="$least" -v until="$until" 'BEGIN { split(until, h, ":"); last = h[1] * 3600 + h[2] * 60 + h[3] }
  NR > 1 {
    split(substr($1, 12), t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]
    if (s > last) exit
    if (n == 0) first = s
    behind = s - first - n / 10
    if (n == 0 || behind > most) most = behind
    if (n == 0 || behind < fewest) fewest = behind
    n++
  } END {
    printf "%d samples; their stamps against the first sample'"'"'s plus a tenth each: %.2f to %.2f s\n", n, fewest, most
    exit !(n > least && most - fewest < 0.15)
  }' "$log"
}

# Ends what the session started, also after a failure under set -e (a trap's failing
# command would end the trap before the servers went): nothing in it may fail the test. A
# helper the session's programs started (a session bus, an accessibility daemon under
# $XDG_RUNTIME_DIR) may still write into the folder as it ends, so its removal is tried again.
close_window_session() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  stop_private_wine
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  [ ! -e "$work" ] || echo "close_window_session: $work could not be removed" >&2
  return 0
}
