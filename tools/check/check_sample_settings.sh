#!/usr/bin/env bash
# The sample settings file that the packages ship (packaging/KIATU.TXT) is what teachers
# start from, so it must stay a Shift-JIS file that the program reads, with its alarm
# messages intact, and the guide must list it as it is.
# Usage: check_sample_settings.sh MOMIRO [REPO]
set -euo pipefail
momiro=$(realpath "$1")
repo=$(realpath "${2:-"$(dirname "$0")/../.."}")
sample=$repo/packaging/KIATU.TXT
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

iconv -f CP932 -t UTF-8 "$sample" | tr -d '\r' >"$work/sample.utf8" ||
  { echo "FAIL: $sample is not Shift-JIS"; exit 1; }
cp "$sample" "$work/KIATU.TXT"
run() { (cd "$work" && "$momiro" --script run.script 2>"$work/err"); }

printf 'start\nprint state TempAlarmCount\nprint state PressAlarmCount\n' >"$work/run.script"
read -r -d '' temp press < <(run; printf '\0') || true
grep -qx 'Kiatu.txt 読み込み中' "$work/err" || { echo "FAIL: the program did not read the sample"; cat "$work/err"; exit 1; }
[ "$temp" -gt 0 ] && [ "$press" -gt 0 ] || { echo "FAIL: alarms read: $temp temperature, $press pressure"; exit 1; }

# Each alarm's message, as the program shows it, is a line of the sample.
{
  echo start
  for ((i = 0; i < temp; i++)); do echo "print state TempAlarms[$i].Message"; done
  for ((i = 0; i < press; i++)); do echo "print state PressAlarms[$i].Message"; done
} >"$work/run.script"
failed=0
while IFS= read -r message; do
  grep -qxF -- "$message" "$work/sample.utf8" || { echo "FAIL: message '$message' is not in the sample"; failed=1; }
done < <(run)

# The guide shows the sample as an indented block starting at its first line.
first=$(head -1 "$work/sample.utf8")
lines=$(wc -l <"$work/sample.utf8")
grep -n -xF -- "    $first" "$repo/docs/guide-ja.md" | head -1 | cut -d: -f1 >"$work/at"
if [ -s "$work/at" ]; then
  sed -n "$(cat "$work/at"),+$((lines - 1))p" "$repo/docs/guide-ja.md" | sed 's/^    //' >"$work/listed"
  diff -u "$work/sample.utf8" "$work/listed" || { echo "FAIL: the guide lists another sample"; failed=1; }
else
  echo "FAIL: the guide does not list the sample"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   sample KIATU.TXT: read, $temp temperature and $press pressure alarms, listed in the guide"
exit "$failed"
