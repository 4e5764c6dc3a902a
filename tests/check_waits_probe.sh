#!/usr/bin/env bash
# tools/check/check_waits.sh finds a wait added outside the loop's: a copy of src/ with a sleep in
# the link and a poll in a tick fails it and names both; a wait in a comment does not count.
# Usage: check_waits_probe.sh CHECK_WAITS SRC
set -u
check=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/src"
echo '// std::this_thread::sleep_for(std::chrono::milliseconds(1)); in a comment' >>"$work/src/core/link.cpp"
"$check" "$work/src" >"$work/out" 2>&1 || { echo "FAIL check_waits_probe: a wait in a comment counted"; cat "$work/out"; exit 1; }
echo 'void Probe() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }' >>"$work/src/core/link.cpp"
echo 'int Probe2() { return poll(nullptr, 0, 10); }' >>"$work/src/ui/ticks.cpp"
if "$check" "$work/src" >"$work/out" 2>&1; then echo "FAIL check_waits_probe: the waits added passed"; exit 1; fi
for file in core/link.cpp ui/ticks.cpp; do
  grep -q "$file" "$work/out" || { echo "FAIL check_waits_probe: $file not named"; cat "$work/out"; exit 1; }
done
echo "ok   check_waits_probe"
