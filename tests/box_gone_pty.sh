#!/usr/bin/env bash
# The box gone during a recording, over the real termios driver (momiro-box on a
# pseudo-terminal behind a link of a fixed name, killed and started again): while it is
# gone the text screen (what full screen shows) has the not-connected line and the log's
# lines have empty fields; once it is back the line goes and the readings are the box's.
# A tenth-second recording, then a per-minute one started while the box is gone.
# Usage: box_gone_pty.sh MOMIRO MOMIRO-BOX TESTS-DIR
set -u
momiro=$(realpath "$1")
box=$(realpath "$2")
tests=$(realpath "$3")
work=$(mktemp -d)
source "$(dirname "$0")/../tools/harness/box_session.sh"
momiro_pid=
finish() {
  stop_boxes
  [ -n "$momiro_pid" ] && kill "$momiro_pid" 2>/dev/null && wait "$momiro_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL box_gone_pty ($mode): $*"
  for f in out err; do
    [ -s "$work/$mode/$f" ] && { echo "--- $f"; cut -c1-200 "$work/$mode/$f" | sed 's/^/    /' | head -40; }
  done
  exit 1
}

# Starts a box and points the link at its pseudo-terminal.
start_box() {
  start_momiro_box "$work/box$1.out" || fail "momiro-box $1 named no device"
  ln -sfn "$device" "$work/link"
}

# Waits for a line of momiro's standard error.
await_err() { await_line "$work/$mode/err" "$1" || fail "momiro did not say '$1'"; }

# Runs the script of the mode in a folder of its own, in the background.
run_momiro() {
  mkdir -p "$work/$mode"
  printf "Zikan=%s\r\n" "$1" >"$work/$mode/KIATU.TXT"
  (cd "$work/$mode" && exec timeout 150 "$momiro" --com "1=$work/link" \
    --script "$tests/scenarios_pty/box_gone_$mode.script" >"$work/$mode/out" 2>"$work/$mode/err") &
  momiro_pid=$!
}

finish_momiro() {
  wait "$momiro_pid"
  local status=$?
  momiro_pid=
  [ "$status" -eq 0 ] || fail "momiro ended with status $status"
}

line='もみろが接続されていません!'
number='-?[0-9]+(\.[0-9]+)?'
# The log's lines (without the header), their fields 3 and 4.
fields() { grep -a '^20' "$work/$mode/out" | sed 's/\\r\\n$//' | cut -d, -f3,4; }

mode=tenth
start_box 1
run_momiro 0
# Killed once the recording has lines; started again a second and a half after momiro saw it.
for _ in $(seq 200); do compgen -G "$work/$mode/kiroku/*.csv" >/dev/null && break; sleep 0.05; done
sleep 0.5
unplug_box "$work/link"
await_err "COM1 is gone"
sleep 1.5
start_box 2
await_err "COM1 is back"
finish_momiro
mapfile -t shown < <(grep -av '^20\|^<BOM>\|^kiroku' "$work/$mode/out")
# While the title says the box is gone, the text screen has the line; the last look has
# neither.
seen=
for i in "${!shown[@]}"; do
  if [[ "${shown[$i]}" == *" - もみろが接続されていません" ]]; then
    [ "${shown[$((i - 1))]:-}" = "$line" ] || fail "the title said the box is gone, the screen did not"
    seen=1
  fi
done
[ -n "$seen" ] || fail "no look while the box was gone"
[[ "${shown[-1]}" == "温度と気圧 - kiroku/"*.csv ]] || fail "the title is '${shown[-1]}' at the end"
[ "${shown[-2]}" != "$line" ] || fail "the not-connected line stayed after the box came back"
mapfile -t kept < <(fields)
[ "${#kept[@]}" -gt 100 ] || fail "only ${#kept[@]} lines in the log"
[[ "${kept[0]}" =~ ^$number,$number$ ]] || fail "the first line holds '${kept[0]}', no readings"
[[ "${kept[-1]}" =~ ^$number,$number$ ]] || fail "the last line holds '${kept[-1]}', no readings"
empty=$(printf '%s\n' "${kept[@]}" | grep -c '^,$')
# Gone for at least a second and a half: fifteen lines, with the reopening's second more.
[ "$empty" -ge 15 ] || fail "only $empty lines with empty fields for the time the box was gone"
# Every line is the box's readings or empty: nothing between (the empty lines are one gap).
others=$(printf '%s\n' "${kept[@]}" | grep -Evc "^($number,$number|,)$")
[ "$others" -eq 0 ] || fail "$others lines are neither readings nor empty"
gaps=$(printf '%s\n' "${kept[@]}" | uniq | grep -c '^,$')
[ "$gaps" -eq 1 ] || fail "$gaps runs of empty lines, expected the one gap"
echo "tenth: $empty of ${#kept[@]} lines empty while the box was gone"

mode=minute
kill_box  # the tenth's second box, which the next start would leave behind
start_box 3
run_momiro 60
# Gone before the recording starts (the script starts it six seconds in), once the box has
# identified itself: the start-up's end is awaited first, which a loaded machine delays.
await_err "設定終了"
sleep 1
unplug_box "$work/link"
await_err "COM1 is gone"
for _ in $(seq 200); do compgen -G "$work/$mode/kiroku/*.csv" >/dev/null && break; sleep 0.05; done
start_box 4
await_err "COM1 is back"
finish_momiro
mapfile -t kept < <(fields)
[ "${#kept[@]}" -eq 2 ] || fail "${#kept[@]} lines in the log, expected the minute's two"
[ "${kept[0]}" = "," ] || fail "the sample taken while the box was gone holds '${kept[0]}'"
[[ "${kept[1]}" =~ ^$number,$number$ ]] || fail "the next minute's sample holds '${kept[1]}', no readings"
grep -aqx "$line" "$work/$mode/out" || fail "the screen did not say the box was gone at the start"
[ "$(grep -acx "$line" "$work/$mode/out")" -eq 1 ] || fail "the not-connected line stayed after the box came back"
echo "ok   box_gone_pty"
