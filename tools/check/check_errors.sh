#!/usr/bin/env bash
# One way to fail below ui: a call that fails answers so (an error number, false, -1) and
# leaves its reason in LastFailure() (platform/os/errors.h), as `return Fail(err, why)` or
# `return Failed(why)`. A string passed down to be filled with the reason, or a helper that
# fills one from errno, is the second way this replaced, and a call that answers with its
# reason, "" when it worked, the third; this check keeps them out.
set -euo pipefail
src="${1:-$(dirname "$0")/../../src}"
layers=(platform forms core sim display)
status=0
# Each string whose name says it carries a failure (error, why, reason, ...), set from a
# call other than LastFailure() and tested for being empty by an if on its line or the
# next, as "CALLEE<tab>FILE:LINE:TEXT".
reasons_tested() {
  find "$@" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 -r perl -ne '
    if ($pending ne "" && /\bif \((?:[^;]*;\s*)?!?\Q$pending\E\.empty\(\)/) { print "$callee\t$ARGV:" . ($. - 1) . ":$held"; }
    $pending = "";
    if (/std::string\s+((?:error|err|e|why|reason|failure|message)[A-Za-z]*)\s*=\s*([\w:.>-]+)\(/ && $2 !~ /(^|\W)LastFailure$/) {
      my $name = $1;
      ($callee = $2) =~ s/.*(\W)//;
      if (/\bif \((?:[^;]*;\s*)?!?\Q$name\E\.empty\(\)/) { print "$callee\t$ARGV:$.:$_"; } else { $pending = $name; $held = $_; }
    }
    close ARGV if eof;'
}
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
  # A string whose name says it carries a failure set from a call: the call answers with
  # a reason that is "" when it worked.
  if hits=$(reasons_tested "$src/$layer" | cut -f2-) && [ -n "$hits" ]; then
    echo "$layer: a reason returned, \"\" on success (return false or an error number, the reason in LastFailure, instead):"
    echo "$hits"
    status=1
  fi
done
# Above: ui and app calling a function of the layers below that answers so.
below=("${layers[@]/#/$src/}")
while IFS=$'\t' read -r callee where; do
  [ -n "$callee" ] || continue
  if grep -rqE "std::string +$callee\(" "${below[@]}" --include='*.h'; then
    echo "$callee (below ui) answers with a reason, \"\" on success: $where"
    status=1
  fi
done < <(reasons_tested "$src/ui" "$src/app")
exit $status
