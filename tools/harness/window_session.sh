# Shell functions to run the program in a window of a private Xvfb, sourced by
# tools/measure/measure_live.sh and tests/window_xvfb.sh. Each script makes its scratch directory
# $work first and calls close_window_session when it ends.

xvfb_pid=; app_pid=; win=

# Starts Xvfb on a free display with one screen of the given geometry (WxHxDEPTH), points
# DISPLAY at it and returns once it answers a client. The number is read from a file of this
# start's own: a script that starts a second Xvfb would otherwise read the first one's
# number, left in a shared file, before the new server had emptied it. A server that names
# its number and then ends or does not answer (once in CI, while another test's server was
# ending) is replaced by a new one.
start_xvfb() {
  local file number attempt
  for attempt in 1 2 3 4 5; do
    file=$(mktemp "$work/display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$file" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    number=
    for _ in $(seq 100); do
      number=$(head -n 1 "$file") && [ -n "$number" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$file"
    if [ -n "$number" ]; then
      export DISPLAY=":$number"
      export XDG_RUNTIME_DIR="$work"
      for _ in $(seq 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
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
  # The visible one: a program under wine has hidden windows of its own as well.
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1) && [ -n "$win" ] && return 0
    sleep 0.1
  done
  echo "no window appeared"
  cat "$work/momiro.log"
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

close_window_session() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
