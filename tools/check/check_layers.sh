#!/usr/bin/env bash
# Each folder of src/ is one layer and includes only the layers below it. The same rule is
# what the CMake libraries link (CMakeLists.txt, momiro_layer): this is its readable form.
# The rules, as "layer: the layers it may include" (a layer always includes itself):
set -euo pipefail
src="${1:-$(dirname "$0")/../../src}"
declare -A allowed=(
  [platform/os]=""
  [platform/screen]="platform/os"
  [platform/window]="platform/screen platform/os"
  [platform/net]="platform/screen platform/os"
  [forms]="platform/window platform/screen platform/os"
  [core]="platform/screen platform/os"
  [display]="core platform/screen platform/os"
  [sim]="core platform/os"
  [ui]="display core forms platform/window platform/net platform/screen platform/os"
  [app]="ui sim display core forms platform/window platform/net platform/screen platform/os"
)
layers=(app ui sim display core forms platform/window platform/net platform/screen platform/os)
status=0
for layer in "${!allowed[@]}"; do
  for other in "${layers[@]}"; do
    [ "$other" = "$layer" ] && continue
    case " ${allowed[$layer]} " in *" $other "*) continue ;; esac
    # A layer inside another's folder (platform/os in platform) is not the other's file.
    if hits=$(grep -rn "^#include \"$other/" "$src/$layer" 2>/dev/null); then
      echo "$layer may not include $other/:"
      echo "$hits"
      status=1
    fi
  done
done
# The screen is the program's own: it reaches the machine only through os/.
if hits=$(grep -rnE '^#include <(windows|unistd|fcntl|SDL|X11/|xcb/|termios|poll|dirent|sys/)' "$src/platform/screen" 2>/dev/null); then
  echo "platform/screen may not include host headers:"
  echo "$hits"
  status=1
fi
# A window room keeps its system's headers: X11's only in window/x11/, SDL's only in the
# posix host's two rooms (x11/ reaches the X connection through SDL's window).
if hits=$(grep -rnE '^#include <(X11/|xcb/)' "$src" 2>/dev/null | grep -v "^$src/platform/window/x11/"); then
  echo "only platform/window/x11/ may include the X11 headers:"
  echo "$hits"
  status=1
fi
if hits=$(grep -rnE '^#include <SDL' "$src" 2>/dev/null | grep -vE "^$src/platform/window/(sdl|x11)/"); then
  echo "only platform/window/sdl/ and x11/ may include SDL's headers:"
  echo "$hits"
  status=1
fi
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
