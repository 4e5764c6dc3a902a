#!/usr/bin/env bash
# A log is its own writer's, whatever else runs or stands in the folder: two programs that
# find one unended log (two double clicks) and both would recover it, each on a momiro-box
# line of its own: one recovers it and writes into it, the other asks nothing and records
# into a log of its own, and the first one's lines are all in its file, byte for byte. A
# close in the middle of a tenth-second second writes every owed line before the end. A
# marker that is a link to a file outside the folder, whose log is gone, leaves the link
# and the file alone (under wine too, where the link shows as the file it leads to). A log
# with a second name is not the program's; a folder at a temporary name is passed by.
# Usage: log_trust.sh MOMIRO MOMIRO-BOX (momiro-wine for the Windows program under wine)
set -u
momiro=$(realpath "$1")
posix=1
case "$momiro" in *-wine) posix= ;; esac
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
  echo "FAIL log_trust: $*"
  failed=1
}
fresh() {  # NAME: a folder of the case's own
  mkdir -p "$work/$1/kiroku"
  cd "$work/$1" || exit 1
}
clean() {  # the Windows program's line ends and path separators, as the checks read them
  sed -i 's/\r$//' "$@"
  [ -n "$posix" ] || sed -i 's|\\|/|g' "$@"
}

# --- two programs recover one log
fresh race
printf '\xEF\xBB\xBF日時,経過(秒),温度(℃),気圧(hPa)\r\n2026-05-01 08:00:00.0,0.0,22,1013\r\n2026-05-01 08:00:00.1,0.1,22,1013\r\n' \
  >kiroku/20260501-080000.csv
: >kiroku/.20260501-080000.open
devices=()
for n in 1 2; do
  start_momiro_box "box$n.out" || fail "momiro-box $n named no device"
  devices+=("$device")
done
# The first answers Yes three seconds after its question, records three seconds and quits.
# The second starts while the first's question is open, and answers Yes (Y) at once if asked.
printf '%s\n' 'date 2026-05-05 10:37' start 'print dialog' 'wait 3000' 'click MsgBox.Yes' 'click Momiro.Start' \
  'wait 3000' 'click Momiro.Start' 'click Momiro.Owari' 'click MsgBox.Yes' >first.script
printf '%s\n' 'date 2026-05-05 10:37' start 'print dialog' 'print title' 'wait 300' 'type y' 'click Momiro.Start' \
  'wait 6000' 'click Momiro.Start' 'click Momiro.Owari' 'click MsgBox.Yes' >second.script
timeout 60 "$momiro" --com "1=${devices[0]}" --script first.script >first.out 2>first.err &
first=$!
await_line first.out '前回の記録が終わっていません' || fail "the first program asked nothing: $(cat first.out first.err)"
timeout 60 "$momiro" --com "1=${devices[1]}" --script second.script >second.out 2>second.err &
second=$!
wait "$first" || fail "the first program ended with status $?: $(cat first.err)"
cp kiroku/20260501-080000.csv first-end.csv
wait "$second"
clean first.out first.err second.out second.err
lines=$(grep -c ',22,' first-end.csv)
[ "$lines" -ge 20 ] || fail "the first program's recording is not in its file ($lines lines): $(cat -v first-end.csv | head -5)"
cmp -s first-end.csv kiroku/20260501-080000.csv || fail "the file the first program wrote was changed after it ended"
grep -q '前回の記録が終わっていません' second.out && fail "the second program asked about a log the first holds"
grep -q '前回の記録はほかのプログラムが使っています' second.out || fail "the second program did not say the log is in use: $(cat second.out)"
grep -q 'kiroku/20260501-080000.csv: in use by another program; not offered' second.err ||
  fail "the second program's standard error does not name the log in use: $(cat second.err)"
own=$(ls kiroku | grep '^20260505-.*\.csv$')
[ "$(echo "$own" | wc -w)" = 1 ] || fail "the second program has not one log of its own: $(ls -A kiroku)"
[ -n "$own" ] && { [ "$(grep -c ",22," "kiroku/$own")" -ge 1 ] || fail "the second program's log holds no recording"; }
[ -z "$(ls -A kiroku | grep '\.open$')" ] || fail "a marker outlived its program's quit: $(ls -A kiroku)"

# --- the window's close writes the lines it owes: every sample of the recording is in the log
fresh close
printf 'Zikan=0\r\n' >KIATU.TXT
printf '%s\n' 'date 2026-05-05 10:37' start 'click Momiro.Start' 'wait 1550' 'print state SampleCount' close >a.script
timeout 60 "$momiro" --script a.script >a.out 2>a.err
clean a.out
samples=$(tail -n 1 a.out)  # while it runs: the samples stored
log=$(ls kiroku/*.csv 2>/dev/null | head -n 1)
[ -n "$log" ] && written=$(grep -c ',22,' "$log") || written=0
[ "$written" = "$samples" ] || fail "close: $written of $samples samples in the log"

# --- a marker that is a link to a file outside the folder, its log gone
fresh link
printf "a teacher's file" >outside.txt
ln -s "$work/link/outside.txt" kiroku/.20260501-080000.open
printf '%s\n' 'date 2026-05-05 10:37' start 'print logs' >a.script
timeout 60 "$momiro" --script a.script >a.out 2>a.err
clean a.out a.err
[ "$(cat outside.txt 2>/dev/null)" = "a teacher's file" ] || fail "the link's target was removed or changed"
[ -L kiroku/.20260501-080000.open ] || fail "the link itself was removed"
grep -qx 'momiro: kiroku/.20260501-080000.open: a symbolic link, not a marker; left alone' a.err ||
  fail "the link is not named as left alone: $(cat a.err)"

# --- a log with a second name (a backup made with cp -al): not offered, not written, not cut
fresh hardlink
mkdir elsewhere
printf '\xEF\xBB\xBF日時,経過(秒),温度(℃),気圧(hPa)\r\n2026-05-01 08:00:00,0,22,1013\r\n2026-05-01 08:0' >elsewhere/other-class.csv
ln elsewhere/other-class.csv kiroku/20260501-080000.csv
: >kiroku/.20260501-080000.open
before=$(md5sum <elsewhere/other-class.csv)
printf '%s\n' 'date 2026-05-05 10:37' start 'print dialog' 'type y' 'click Momiro.Start' 'wait 1000' >a.script
timeout 60 "$momiro" --script a.script >a.out 2>a.err
clean a.out a.err
grep -q '前回の記録が終わっていません' a.out && fail "a log of two names was offered"
[ "$(md5sum <elsewhere/other-class.csv)" = "$before" ] || fail "the other folder's file was changed: $(cat -v elsewhere/other-class.csv)"
[ -f kiroku/.20260501-080000.open ] || fail "the marker of a log of two names was removed"
grep -qx "momiro: kiroku/20260501-080000.csv: a file with more than one link, not this program's; not offered, left alone" a.err ||
  fail "the log of two names is not named: $(cat a.err)"

# --- a folder at the marker's temporary name: the log is written all the same
fresh temporary
mkdir kiroku/.20260505-103700.open.tmp
printf '%s\n' 'date 2026-05-05 10:37' start 'click Momiro.Start' 'wait 1000' 'print title' >a.script
timeout 60 "$momiro" --script a.script >a.out 2>a.err
clean a.out a.err
grep -q '記録ファイルに書き込めません' a.out && fail "a folder at the temporary name stopped the log: $(cat a.out)"
[ "$(grep -c ',22,' kiroku/20260505-103700.csv 2>/dev/null)" -ge 1 ] || fail "the log holds no line"
[ -f kiroku/.20260505-103700.open ] || fail "no marker was written"
[ -d kiroku/.20260505-103700.open.tmp ] || fail "the folder at the temporary name was touched"

[ "$failed" = 0 ] || exit 1
echo "log_trust: all cases passed"
