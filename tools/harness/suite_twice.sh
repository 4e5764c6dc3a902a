#!/usr/bin/env bash
# The suite under load, as it must pass anywhere: this tree's whole suite N times in a row at
# -j"$(nproc)" while a second copy of it (another clone of the same commit, built in a
# folder of its own) runs over and over beside it. Each copy has a temp folder of its own
# (TMPDIR), which must be empty after each run. Prints each round and fails when a round of
# this tree's suite failed or left anything behind; the second copy's failures are listed
# too (it runs the same tests, so they count as much).
# Usage: tools/harness/suite_twice.sh [N]   (default 10; BUILD_DIR, default build, is this tree's build)
set -u
cd "$(dirname "$0")/../.."
rounds=${1:-10}
build=$(realpath "${BUILD_DIR:-build}")
jobs=$(nproc)
work=$(mktemp -d)
kept=$(mktemp -d)  # the logs of failed rounds stay there
other=$work/other
other_pid=
finish() {
  [ -n "$other_pid" ] && kill -- -"$other_pid" 2>/dev/null && wait "$other_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

echo "== building this tree and a second clone of $(git rev-parse --short HEAD)"
cmake --build "$build" -j8 >/dev/null || { echo "this tree does not build"; exit 1; }
git clone -q "$PWD" "$other" && git -C "$other" checkout -q "$(git rev-parse HEAD)"
# The uncommitted state of this tree goes along, so both copies run the same tests.
git diff HEAD | (cd "$other" && git apply --allow-empty 2>/dev/null || true)
cmake -S "$other" -B "$other/build" -DMOMIRO_WERROR=ON >/dev/null && cmake --build "$other/build" -j8 >/dev/null ||
  { echo "the second clone does not build"; exit 1; }

# The second copy: round after round until this tree's rounds are done, in a process group
# of its own so that its ctest and tests end with it.
cat >"$work/loop.sh" <<LOOP
n=0
while :; do
  n=\$((n + 1))
  mkdir -p "$work/tmp2"
  if TMPDIR=$work/tmp2 ctest --test-dir "$other/build" --output-on-failure -j$jobs >"$work/other.\$n.log" 2>&1; then
    result=passed
  else
    cp "$work/other.\$n.log" "$kept/"
    result="FAILED \$(grep -E '^\s+[0-9]+ - ' "$work/other.\$n.log" | grep -v '(Skipped)\|(Not Run)\|(Disabled)' | tr -s ' ' | tr '\n' ';') (log kept in $kept)"
  fi
  left=\$(ls -A "$work/tmp2")
  [ -z "\$left" ] || { result="\$result; left in its temp folder: \$(echo \$left)"; rm -rf "$work/tmp2"; }
  echo "second copy, round \$n: \$result" >>"$work/other.log"
done
LOOP
setsid bash "$work/loop.sh" &
other_pid=$!

failed=0
for round in $(seq "$rounds"); do
  mkdir -p "$work/tmp1"
  begin=$(date +%s)
  if TMPDIR=$work/tmp1 ctest --test-dir "$build" --output-on-failure -j"$jobs" >"$work/this.log" 2>&1; then
    result="passed"
  else
    cp "$work/this.log" "$kept/this.$round.log"
    result="FAILED: $(grep -E '^\s+[0-9]+ - ' "$work/this.log" | grep -v '(Skipped)\|(Not Run)\|(Disabled)' | tr -s ' ' | tr '\n' ';') (log kept in $kept)"
    failed=1
  fi
  left=$(ls -A "$work/tmp1")
  [ -z "$left" ] || { result="$result; left in its temp folder: $(tr '\n' ' ' <<<"$left")"; failed=1; rm -rf "$work/tmp1"; }
  echo "round $round of $rounds ($(( $(date +%s) - begin )) s, $(grep -o '[0-9]* tests failed out of [0-9]*' "$work/this.log")): $result"
done
kill -- -"$other_pid" 2>/dev/null; wait "$other_pid" 2>/dev/null; other_pid=
cat "$work/other.log" 2>/dev/null || echo "second copy: no round finished"
grep -q FAILED "$work/other.log" 2>/dev/null && failed=1
[ "$failed" -eq 0 ] && rmdir "$kept"
exit "$failed"
