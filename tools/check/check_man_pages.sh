#!/usr/bin/env bash
# The manual pages as man shows them: no warning from the formatter (lintian reports those
# too), and every option that a program's --help names is described in its page, so a new
# option cannot be left out of it.
#   check_man_pages.sh PACKAGING_DIR MOMIRO MOMIRO_BOX
# Exit status 77 (skipped) without man.
set -euo pipefail
dir="$1" momiro="$2" box="$3"
command -v man >/dev/null || { echo "man is not installed (man-db): skipped"; exit 77; }
fail=0
for pair in "momiro.1:$momiro" "momiro-box.1:$box"; do
  page="$dir/${pair%%:*}" program="${pair#*:}"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then echo "$page:"; echo "$warnings"; fail=1; fi
  # In the page's source an option's dashes are written \-\-.
  for option in $("$program" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || { echo "$page does not describe $option"; fail=1; }
  done
done
[ "$fail" -eq 0 ] && echo "manual pages: formatted without warnings, every option described"
exit "$fail"
