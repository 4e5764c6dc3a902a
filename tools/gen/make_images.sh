#!/usr/bin/env bash
# Makes the pictures that are committed beside the sources: the teachers' guide's
# screenshots (docs/images/) and the program's icon (packaging/momiro*.png), all taken with
# the program's own `screenshot` script command, so they show exactly what a teacher sees.
# The icon is the lower part of the thermometer and of the barometer, side by side on the
# graph's background. Needs ImageMagick's convert. Run it again after the screen changes.
# Usage: tools/gen/make_images.sh [MOMIRO]   (default build/momiro)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
momiro=$(realpath "${1:-build/momiro}")
convert=/usr/bin/convert   # ImageMagick's, not a look-alike earlier in PATH
[ -x "$convert" ] || { echo "needs ImageMagick (apt-get install imagemagick)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the script given on standard input in a fresh directory named $1; files NAME=TEXT
# after it become files of that directory first (CRLF lines, as the settings file has them).
shoot() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  cat >"$work/$name/run.script"
  for file in "$@"; do printf '%b' "${file#*=}" >"$work/$name/${file%%=*}"; done
  (cd "$work/$name" && "$momiro" --script run.script >/dev/null 2>&1)
}

mkdir -p docs/images
# Hot water cooling in the liquid sensor's beaker: four and a half hours of recording.
shoot main <<'EOF'
date 2026-05-12 09:00
box scenario cooling
start
click Momiro.Start
wait 16200000
screenshot main.png
EOF
cp "$work/main/main.png" docs/images/main.png

# The settings window, opened during a recording.
shoot settings <<'EOF'
date 2026-05-12 09:00
start
click Momiro.Start
wait 3600000
click Momiro.Settei
screenshot settings.png
EOF
cp "$work/settings/settings.png" docs/images/settings.png

# The port prompt: the box is not on COM1.
shoot port <<'EOF'
box port 2
start
screenshot port.png
EOF
cp "$work/port/port.png" docs/images/port.png

# The icon: fixed scales chosen so that both columns show liquid and empty tube.
shoot icon 'KIATU.TXT=Zidou=0\r\nMax=100\r\nMin=0\r\nZidou2=0\r\nMax2=1200\r\nMin2=980\r\n' <<'EOF'
date 2026-05-12 09:00
start
wait 2000
screenshot screen.png
EOF
bg='rgb(170,170,0)'
cd "$work/icon"
"$convert" screen.png -crop 31x135+0+252 +repage thermometer.png
"$convert" screen.png -crop 34x135+457+252 +repage barometer.png
"$convert" thermometer.png -size 12x135 "xc:$bg" barometer.png +append +repage \
  -background "$bg" -gravity center -extent 135x135 +repage square.png
"$convert" square.png -filter point -resize 256x256 -strip +repage "$repo/packaging/momiro.png"
"$convert" square.png -resize 64x64 -strip +repage "$repo/packaging/momiro-64.png"
"$convert" square.png -resize 48x48 -strip +repage "$repo/packaging/momiro-48.png"
echo "docs/images/{main,settings,port}.png and packaging/momiro{,-64,-48}.png written"
