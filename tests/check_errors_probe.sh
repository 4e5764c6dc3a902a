#!/usr/bin/env bash
# tools/check/check_errors.sh finds the ways to fail it keeps out: a copy of src/ with a reason
# passed back through a parameter, a reason returned as "" on success in core, and ui taking
# such a reason from a function of core, fails it and names each place; a copy of the reason
# the failure left (LastFailure()) tested the same way does not count.
# Usage: check_errors_probe.sh CHECK_ERRORS SRC
set -u
check=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/src"
cat >>"$work/src/core/link.cpp" <<'CPP'
void ProbeCopy() {
  const std::string why = LastFailure();
  if (!why.empty()) WriteErrorLine(why);
}
CPP
"$check" "$work/src" >"$work/out" 2>&1 || { echo "FAIL check_errors_probe: a copy of LastFailure() counted"; cat "$work/out"; exit 1; }
cat >>"$work/src/core/link.cpp" <<'CPP'
std::string ProbeReason(int n) { return n > 0 ? "" : "no such thing"; }
bool ProbeCaller() {
  if (const std::string why = ProbeReason(1); !why.empty()) return false;
  return true;
}
CPP
echo 'bool ProbeOut(std::string& error);' >>"$work/src/sim/simbox.h"
cat >>"$work/src/ui/ticks.cpp" <<'CPP'
void ProbeAbove() {
  const std::string error = SjisToUtf8("x");
  if (!error.empty()) return;
}
CPP
if "$check" "$work/src" >"$work/out" 2>&1; then echo "FAIL check_errors_probe: the ways added passed"; exit 1; fi
for place in core/link.cpp sim/simbox.h "SjisToUtf8 (below ui).*ui/ticks.cpp"; do
  grep -q "$place" "$work/out" || { echo "FAIL check_errors_probe: $place not named"; cat "$work/out"; exit 1; }
done
echo "ok   check_errors_probe"
