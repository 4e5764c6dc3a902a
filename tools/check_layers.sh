#!/usr/bin/env bash
# Each folder of src/ is one layer and includes only the layers below it:
#   app on ui; ui on display, forms and core; display and sim on core; core and forms on platform.
# The rules, as "folder: folders it must not include":
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
declare -A forbidden=(
  [platform]="core forms display sim ui app"
  [forms]="core display sim ui app"
  [core]="forms display sim ui app"
  [display]="forms sim ui app"
  [sim]="forms display ui app"
  [ui]="sim app"
  [app]=""
)
status=0
for layer in "${!forbidden[@]}"; do
  for above in ${forbidden[$layer]}; do
    if hits=$(grep -rn "^#include \"$above/" "$src/$layer" 2>/dev/null); then
      echo "$layer may not include $above/:"
      echo "$hits"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
