#!/usr/bin/env bash
# One way to fail below ui: a call that fails answers so (an error number, false, -1) and
# leaves its reason in LastFailure() (platform/os/errors.h), as `return Fail(err, why)` or
# `return Failed(why)`. A string passed down to be filled with the reason, or a helper that
# fills one from errno, is the second way this replaced; this check keeps it out.
set -euo pipefail
src="${1:-$(dirname "$0")/../../src}"
layers=(platform forms core sim display)
status=0
for layer in "${layers[@]}"; do
  # A parameter std::string& NAME (or std::string* NAME, not const) whose name says it carries
  # a failure.
  if hits=$(grep -rnP '(?<!const )std::string *[&*] *(error|err|why|reason|failure|message)[A-Za-z]*\b *[,)=]' "$src/$layer" 2>/dev/null); then
    echo "$layer: a reason passed back through a parameter (leave it in LastFailure instead):"
    echo "$hits"
    status=1
  fi
  if hits=$(grep -rn 'FailWithErrno' "$src/$layer" 2>/dev/null); then
    echo "$layer: FailWithErrno (return Failed(std::strerror(err)) instead):"
    echo "$hits"
    status=1
  fi
done
exit $status
