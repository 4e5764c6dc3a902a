#!/usr/bin/env bash
# Validates the desktop entries of the packages (packaging/*.desktop) with
# desktop-file-validate: an error or a warning fails, hints are only shown (the two main
# categories Education and Science are meant, so the entry may stand in both menus).
# Usage: check_desktop.sh [DIR]   (exits 77, skipped, without desktop-file-validate)
set -euo pipefail
dir=${1:-"$(dirname "$0")/../../packaging"}
command -v desktop-file-validate >/dev/null || { echo "skipped: no desktop-file-validate (apt-get install desktop-file-utils)"; exit 77; }
entries=("$dir"/*.desktop)
[ -e "${entries[0]}" ] || { echo "no desktop entries in $dir"; exit 1; }
failed=0
for entry in "${entries[@]}"; do
  if ! out=$(desktop-file-validate "$entry" 2>&1) || grep -qE ': (error|warning): ' <<<"$out"; then
    echo "FAIL $(basename "$entry")"
    sed 's/^/    /' <<<"$out"
    failed=$((failed + 1))
  else
    echo "ok   $(basename "$entry")"
  fi
done
[ "$failed" -eq 0 ]
