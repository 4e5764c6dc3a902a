#!/usr/bin/env bash
# The log folder against what may stand in it: --open of what is no file names what it is;
# a dangling link at the folder's name is said as such; many unended logs give one question
# and the older are closed, named on standard error; a marker that is a folder is left
# alone and named; No that cannot remove the marker says so and is asked again; two
# programs on two momiro-box lines in one folder each write a log of their own, and a
# finished log at the next name stays byte for byte (the planted and swapped links are the
# unit tests' of the writer, tests/core/recording_log_test.cpp).
# Usage: log_folder.sh MOMIRO MOMIRO-BOX (the Windows program under wine, momiro-wine, leaves
# out what wine cannot show: FIFOs, devices, links, system calls)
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
# Every case runs, and every check that fails is said.
failed=0
fail() {
  echo "FAIL log_folder: $*"
  failed=1
}
fresh() {
  rm -rf "$work/case"
  mkdir -p "$work/case/kiroku"
  cd "$work/case" || exit 1
}
# A log of two samples, as the program writes it.
log_file() {
  printf '\xEF\xBB\xBF日時,経過(秒),温度(℃),気圧(hPa)\r\n%s 08:00:00,0,22,1013\r\n%s 08:01:00,60,22,1013\r\n' "$1" "$1"
}
run_script() {  # NAME SCRIPT-TEXT [OPTIONS...]
  local name=$1 text=$2
  shift 2
  printf '%s\n' "$text" >"$name.script"
  timeout 60 "$momiro" "$@" --script "$name.script" >"$name.out" 2>"$name.err"
  sed -i 's/\r$//' "$name.out" "$name.err"  # the Windows program's line ends
  native_separators "$name.out" "$name.err"
}
# The Windows program shows paths with backslashes; the checks read them with slashes.
native_separators() {
  [ -n "$posix" ] || sed -i 's|\\|/|g' "$@"
}

# --- --open of what is no file, or too large for a CSV of a spreadsheet
fresh
mkdir folder.csv
printf '日時,経過(秒),温度(℃),気圧(hPa)\n' >big.csv
truncate -s 65M big.csv
cases=("folder.csv|a folder, not a file" "big.csv|larger than 64 MiB, more than a CSV not written by momiro may be")
if [ -n "$posix" ]; then
  mkfifo fifo.csv
  ln -s /nonexistent-momiro-file dangling.csv
  cases+=("fifo.csv|a FIFO, not a file" "/dev/null|a device, not a file" "dangling.csv|a symbolic link to nothing")
fi
for c in "${cases[@]}"; do
  file=${c%%|*} why=${c#*|}
  timeout 20 "$momiro" --headless --open "$file" >out 2>err
  status=$?
  [ "$status" -eq 2 ] || fail "--open $file: status $status, expected 2"
  [ "$(tr -d '\r' <err)" = "momiro: $file: $why" ] || fail "--open $file said '$(cat err)', expected '$why'"
done

# --- a dangling link where the log folder should be
if [ -n "$posix" ]; then
fresh
rmdir kiroku
ln -s /nonexistent-momiro-folder kiroku
run_script a $'date 2026-05-05 10:37\nstart\nclick Momiro.Start\nprint title'
grep -q '記録ファイルに書き込めません (kiroku: リンクの先のフォルダーがありません)' a.out ||
  fail "dangling folder link: title '$(cat a.out)'"
[ -e /nonexistent-momiro-folder ] && fail "the dangling link's target was made"
fi

# --- many unended logs: one question, the older closed; a marker that is a folder named
fresh
for d in 2026-05-01 2026-05-02 2026-05-03; do
  stem=${d//-/}-080000
  log_file "$d" >"kiroku/$stem.csv"
  : >"kiroku/.$stem.open"
done
mkdir kiroku/.20260504-080000.open
run_script a $'date 2026-05-05 10:37\nstart\nprint dialog\nclick MsgBox.No\nprint dialog\nprint logs'
[ "$(grep -c '前回の記録が終わっていません' a.out)" = 1 ] || fail "not exactly one question: $(cat a.out)"
grep -q '20260503-080000.csv' a.out || fail "the question is not of the newest log"
grep -qx 'momiro: kiroku/20260502-080000.csv: an older unended recording, not offered; not offered again (kiroku/.20260502-080000.open removed)' a.err ||
  fail "the older log 0502 is not named as closed"
grep -qx 'momiro: kiroku/20260501-080000.csv: an older unended recording, not offered; not offered again (kiroku/.20260501-080000.open removed)' a.err ||
  fail "the older log 0501 is not named as closed"
grep -qx 'momiro: kiroku/.20260504-080000.open: a folder, not a marker; left alone' a.err || fail "the folder marker is not named"
[ "$(ls -A kiroku | grep -c '\.open$')" = 1 ] || fail "markers left: $(ls -A kiroku)"
[ -d kiroku/.20260504-080000.open ] || fail "the folder marker was touched"
run_script b $'date 2026-05-05 10:37\nstart\nprint dialog'
grep -q '前回の記録' b.out && fail "asked again after No"

# --- No that cannot remove the marker says so, and the log is offered again
fresh
log_file 2026-05-01 >kiroku/20260501-080000.csv
: >kiroku/.20260501-080000.open
run_script a $'date 2026-05-05 10:37\ndisk readonly\nstart\nclick MsgBox.No\nprint title'
grep -qx 'momiro: cannot remove the marker of kiroku/20260501-080000.csv (Permission denied); it is offered again next time' a.err ||
  fail "No on a read-only folder said: $(cat a.err)"
grep -q '記録の印を消せません' a.out || fail "the title does not say the marker stays: $(cat a.out)"
run_script b $'date 2026-05-05 10:37\nstart\nprint dialog'
grep -q '前回の記録が終わっていません' b.out || fail "the log kept by a failed No is not offered again"

# --- two programs on two lines in one folder, a finished log at the next name
fresh
log_file 2026-05-05 >kiroku/20260505-103700-2.csv
mkdir kiroku/20260505-103700-3.csv  # a name taken by what is no file at all
before=$(md5sum <kiroku/20260505-103700-2.csv)
devices=()
for n in 1 2; do
  start_momiro_box "box$n.out" || fail "momiro-box $n named no device"
  devices+=("$device")
done
script=$'date 2026-05-05 10:37\nstart\nclick Momiro.Start\nwait 1500\nprint title\nclick Momiro.Owari\nclick MsgBox.Yes'
printf '%s\n' "$script" >two.script
timeout 60 "$momiro" --com "1=${devices[0]}" --script two.script >out 2>err &
first=$!
timeout 60 "$momiro" --com "1=${devices[1]}" --script two.script >out2 2>err2 &
second=$!
wait "$first" || fail "the first program ended with status $?: $(cat err)"
wait "$second" || fail "the second program ended with status $?: $(cat err2)"
[ "$(md5sum <kiroku/20260505-103700-2.csv)" = "$before" ] || fail "the finished log at the next name was changed"
logs=$(ls kiroku | grep -v -- '-103700-[23].csv')
[ "$(echo "$logs" | wc -l)" = 2 ] || fail "not two logs of their own: $(ls -A kiroku)"
for f in $logs; do
  head -c 3 "kiroku/$f" | od -An -tx1 | grep -q 'ef bb bf' || fail "$f has no byte-order mark"
  [ "$(grep -c ',22,' "kiroku/$f")" -ge 1 ] || fail "$f holds no sample: $(cat -v "kiroku/$f")"
done
native_separators out out2
grep -q "kiroku/20260505-103700.csv" out out2 || fail "neither names the first name"
grep -q "kiroku/20260505-103700-4.csv" out out2 || fail "neither moved on past the taken names"
[ -z "$(ls -A kiroku | grep '\.open$')" ] || fail "a marker outlived its program's quit: $(ls -A kiroku)"
# --- durability: the new log's name and its marker's are synced into the folder
if [ -n "$posix" ] && command -v strace >/dev/null; then
  fresh
  printf 'date 2026-05-05 10:37\nstart\nclick Momiro.Start\nwait 1000\n' >a.script
  strace -f -y -o trace -e trace=openat,fsync,fdatasync,renameat,rename "$momiro" --script a.script >/dev/null 2>&1
  created=$(grep -n 'openat(.*20260505-103700.csv".*O_EXCL' trace | head -1 | cut -d: -f1)
  renamed=$(grep -n 'rename.*\.20260505-103700.open' trace | head -1 | cut -d: -f1)
  [ -n "$created" ] || fail "the log was not created exclusively"
  [ -n "$renamed" ] || fail "the marker was not written by a rename"
  [ -n "$created" ] && { tail -n +"$created" trace | grep -q 'fsync([0-9]*<[^>]*/kiroku>)' || fail "the folder was not synced after the log was made"; }
  [ -n "$renamed" ] && { tail -n +"$renamed" trace | grep -q 'fsync([0-9]*<[^>]*/kiroku>)' || fail "the folder was not synced after the marker's rename"; }
  grep -Eq 'f(data)?sync\([0-9]*<[^>]*/\.20260505-103700.open.tmp>\)' trace || fail "the marker was not synced before its rename"
fi

[ "$failed" = 0 ] || exit 1
echo "log_folder: all cases passed"
