#!/usr/bin/env bash
# The Debian package as a user gets it: builds dist/momiro_*.deb, checks it with lintian
# (any error fails; the warnings are printed), installs it with apt (its dependencies too),
# runs the installed program from a folder of its own, validates the installed desktop
# entries, reads the installed manual pages with man, opens the installed guide in a headless
# chromium, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
packages=(lintian man-db chromium)
source tools/packages.sh
install_packages "${packages[@]}" >/dev/null
tools/package/package_deb.sh >/dev/null 2>&1
deb=$(ls -t dist/momiro_*_amd64.deb | head -1)

# lintian as a distribution runs it on a package; its overrides (packaging/lintian-overrides,
# each with its reason) are in the package. Run as root it first says that it is root.
status=0
lint=$(lintian --fail-on error "$deb" 2>&1) || status=$?
lint=$(grep -v '^running with root privileges' <<<"$lint" || true)
[ "$status" -eq 0 ] || { echo "lintian finds errors in $deb:"; echo "$lint"; exit 1; }
[ -z "$lint" ] || { echo "lintian on $deb:"; echo "$lint"; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo dpkg -r momiro >/dev/null' EXIT

work=$(mktemp -d)
cd "$work"
printf 'date 2026-05-05 10:37\nstart\nclick Momiro.Start\nwait 1000\nprint state SampleCount\nprint Momiro.Start.Caption\nscreenshot shot.png\n' >s.script
out=$(/usr/bin/momiro --script s.script 2>/dev/null)
expected=$'1\nストップ'
if [ "$out" != "$expected" ]; then
  echo "installed momiro printed:"; echo "$out"; exit 1
fi
[ -s shot.png ] || { echo "installed momiro wrote no screenshot"; exit 1; }
/usr/bin/momiro-box --help >/dev/null 2>&1 || true
desktop-file-validate /usr/share/applications/momiro.desktop /usr/share/applications/momiro-demo.desktop
[ -f /usr/share/icons/hicolor/256x256/apps/momiro.png ] || { echo "no icon installed"; exit 1; }
[ -f /usr/share/doc/momiro/guide-ja.md ] || { echo "no guide installed"; exit 1; }
for page in momiro momiro-box; do
  man -P cat "$page" 2>/dev/null | grep -q "^NAME" || { echo "man $page shows no manual page"; exit 1; }
done
"$repo/tools/check/check_guide_html.sh" /usr/share/doc/momiro/guide-ja.html /usr/share/doc/momiro/guide-ja.md
echo "deb: $(basename "$deb") installs, runs from $work and validates"
