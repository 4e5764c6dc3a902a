#!/usr/bin/env bash
# Counts the mutable variables with static storage in each layer library: the objects that
# `objdump -t` places in a writable data section (.data, .data.rel and .data.rel.local, which
# hold those initialised with an address, .bss; not the read-only .rodata and .data.rel.ro),
# file-scope and function-local statics alike, without the compiler's own (guard variables,
# std::__ioinit of <iostream>, DW.ref.*, the sanitizer's __odr_asan markers), Boost's own and
# the tables and settings of stb_image_write, which the program never writes. A source file
# (a module) may hold one record; "outside" counts every further variable of a file.
# VERBOSE=1 lists the names by file.
# With --max-outside N (the CTest entry `globals`) it fails when more than N variables stand
# outside the records (see cmake/layer_links.cmake for the bound and why). With --table FILE
# (the table of records, src/app/startup.cpp) it fails when a file holding a variable has no
# row there: a row names its file's path under src/ without .cpp, in quotes ("core/link_watch").
# The libraries must hold machine code: a build linked with link-time optimisation keeps only
# the compiler's intermediate form in them, in which objdump sees no variable.
# Usage: tools/check/count_globals.sh [--max-outside N] [--table FILE] [BUILD_DIR]   (default build/)
set -euo pipefail
max_outside=
table=
while [ $# -gt 1 ]; do
  case "$1" in
    --max-outside) max_outside=$2; shift 2 ;;
    --table) table=$2; shift 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
total=0
outside=0
unlisted=
printf '%-28s %9s %8s\n' library variables outside
for lib in "$build"/libmomiro_*.a; do
  rows=$(objdump -t -C "$lib" | awk '
    / file format / { sub(/:.*/, ""); object = $0; next }
    $0 ~ / O (\.data|\.data\.rel|\.data\.rel\.local|\.bss)[ \t]/ {
      name = $0; sub(/.*\t[0-9a-f]+ /, "", name)
      if (name ~ /^(guard variable|std::__ioinit|\.hidden)/) next
      if (name ~ /^stbiw?_/) next     # stb_image_write'"'"'s tables and settings: never written by the program
      if (name ~ /^__odr_asan/) next  # AddressSanitizer'"'"'s markers of the globals it guards
      if (name ~ /^boost::/) next     # Asio'"'"'s and Boost'"'"'s own, in the shared screen'"'"'s server
      print object "  " name
    }' | sort -u || true)
  count=$(printf '%s' "$rows" | grep -c . || true)
  files=$(printf '%s' "$rows" | awk 'NF { print $1 }' | sort -u | grep -c . || true)
  total=$((total + count))
  outside=$((outside + count - files))
  printf '%-28s %9d %8d\n' "$(basename "$lib" .a)" "$count" "$((count - files))"
  if [ -n "${VERBOSE:-}" ] && [ -n "$rows" ]; then printf '%s\n' "$rows" | sed 's/^/    /'; fi
  if [ -n "$table" ]; then
    for object in $(printf '%s' "$rows" | awk 'NF { print $1 }' | sort -u); do
      module=${object%.cpp.o}
      grep -qE "\{\"([^\"]*/)?$module\"" "$table" || unlisted="$unlisted $module"
    done
  fi
done
printf '%-28s %9d %8d\n' total "$total" "$outside"
if [ "$total" -eq 0 ]; then
  echo "no variable found: are the libraries of $build built with link-time optimisation?" >&2
  exit 1
fi
if [ -n "$unlisted" ]; then
  echo "no row in the table of records ($table) for:$unlisted" >&2
  exit 1
fi
if [ -n "$max_outside" ] && [ "$outside" -gt "$max_outside" ]; then
  echo "$outside variables stand outside the modules' records (at most $max_outside): VERBOSE=1 $0 $build lists them" >&2
  exit 1
fi
