#!/usr/bin/env bash
# A real disk full at the first sample (a small tmpfs filled up): once space returns the log
# holds its byte-order mark, its header and every sample, and the next start-up offers it.
# Skipped (77) where no tmpfs can be mounted.
# Usage: log_tmpfs.sh MOMIRO
set -u
momiro=$(realpath "$1")
work=$(mktemp -d)
disk="$work/disk"
mkdir -p "$disk"
finish() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  umount "$disk" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL log_tmpfs: $*"
  for f in out err; do [ -s "$work/$f" ] && { echo "--- $f"; sed 's/^/    /' "$work/$f" | head -20; }; done
  exit 1
}
mount -t tmpfs -o size=256k tmpfs "$disk" 2>/dev/null || { echo "log_tmpfs: no tmpfs can be mounted here; skipped"; exit 77; }
mkdir "$disk/kiroku"
dd if=/dev/zero of="$disk/fill" bs=4k 2>/dev/null  # until the disk is full
cat >"$work/full.script" <<'SCRIPT'
date 2026-05-05 10:37
start
click Momiro.Start
print title
sleep 3000
wait 60000
print title
wait 60000
crash
restart
print dialog
click MsgBox.Yes
print state SampleCount
SCRIPT
(cd "$work" && timeout 60 "$momiro" --log-dir "$disk/kiroku" --script full.script >out 2>err) &
pid=$!
# Space returns once the program has met the full disk.
for _ in $(seq 100); do
  grep -q 'No space left on device' "$work/err" 2>/dev/null && break
  sleep 0.05
done
grep -q 'No space left on device' "$work/err" || fail "the full disk was not met"
rm -f "$disk/fill"
wait "$pid" || fail "momiro ended with status $?"
pid=
log="$disk/kiroku/20260505-103700.csv"
[ -f "$log" ] || fail "no log: $(ls -A "$disk/kiroku")"
head -c 3 "$log" | od -An -tx1 | grep -q 'ef bb bf' || fail "the log has no byte-order mark: $(head -c 80 "$log" | od -c | head -3)"
[ "$(sed -n 1p "$log" | tr -d '\r' | tail -c +4)" = "日時,経過(秒),温度(℃),気圧(hPa)" ] || fail "the log's first line is no header"
[ "$(grep -c ',22,1013' "$log")" = 3 ] || fail "the log does not hold the three samples: $(cat -v "$log")"
sed -n 1p "$work/out" | grep -q '記録ファイルに書き込めません' || fail "the full disk was not said in the title"
grep -q '前回の記録が終わっていません' "$work/out" || fail "the next start-up did not offer the log"
[ "$(tail -n 1 "$work/out")" = 2 ] || fail "the recovered recording is not of its three samples"
echo "log_tmpfs: passed"
