#!/usr/bin/env bash
# Runs the whole suite of a build with the system's temp folder swapped for an empty folder
# of its own (TMPDIR, which every test's scratch folder is made in) and lists what the suite
# left there: nothing, when every test cleans up after itself. Fails when anything is left.
# Usage: tools/harness/temp_leftovers.sh [BUILD_DIR] [CTEST_ARGS...]   (default build, -j6)
set -u
build=$(realpath "${1:-build}")
shift || true
[ $# -gt 0 ] || set -- -j6
temp=$(mktemp -d)
TMPDIR=$temp ctest --test-dir "$build" --output-on-failure "$@" >"$temp.log" 2>&1
status=$?
tail -3 "$temp.log"
left=$(cd "$temp" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ -n "$left" ]; then
  echo "left in the temp folder by the suite:"
  sed 's/^/    /' <<<"$left"
  status=1
else
  echo "left in the temp folder by the suite: none"
fi
rm -rf "$temp" "$temp.log"
exit "$status"
