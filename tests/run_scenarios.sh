#!/usr/bin/env bash
# Runs every NAME.script of a folder with `momiro --script` in a scratch directory and
# compares what it prints with NAME.expected. Files NAME.FILE beside the script (for example
# NAME.KIATU.TXT or NAME.EKION.CSV) are copied into the scratch directory as FILE first.
# NAME.status, when present, holds the expected exit status (0 otherwise); NAME.args, options
# given before --script (for example --open FILE); NAME.stderr, when present, the exact
# standard error. The recording logs a scenario writes go to kiroku/ of its scratch
# directory and vanish with it; a script checks them with "print log".
# SKIP, when set, is a pattern of names not run (the page's build leaves out share_*: a page
# cannot serve other devices).
# Usage: [SKIP=PATTERN] run_scenarios.sh MOMIRO DIR [NAME...]
set -u
momiro=$(realpath "$1")
dir=$(realpath "$2")
shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for s in "$dir"/*.script; do
    name=$(basename "$s" .script)
    # shellcheck disable=SC2053
    [ -n "${SKIP:-}" ] && [[ $name == $SKIP ]] && continue
    names+=("$name")
  done
fi
passed=0
failed=0
for name in "${names[@]}"; do
  work=$(mktemp -d)
  for f in "$dir/$name".*; do
    case "$f" in
      *.script|*.expected|*.status|*.args|*.stderr) ;;
      *) cp "$f" "$work/${f#"$dir/$name".}" ;;
    esac
  done
  expected_status=0
  [ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")
  args=()
  [ -f "$dir/$name.args" ] && read -r -a args <"$dir/$name.args"
  (cd "$work" && timeout 300 "$momiro" "${args[@]}" --script "$dir/$name.script" >"$work/.out" 2>"$work/.err")
  status=$?
  # Windows shows the log folder's paths with its own separator (kiroku\NAME.csv); the
  # expected files hold them as the POSIX build shows them.
  sed -i 's#kiroku\\#kiroku/#g' "$work/.out" "$work/.err"
  if [ "$status" -ne "$expected_status" ]; then
    echo "FAIL $name: exit status $status, expected $expected_status"
    sed 's/^/    /' "$work/.err" | tail -5
    failed=$((failed + 1))
  elif ! diff -u "$dir/$name.expected" "$work/.out" >"$work/.diff"; then
    echo "FAIL $name: output differs"
    sed 's/^/    /' "$work/.diff" | head -40
    failed=$((failed + 1))
  elif [ -f "$dir/$name.stderr" ] && ! diff -u "$dir/$name.stderr" "$work/.err" >"$work/.diff"; then
    echo "FAIL $name: standard error differs"
    sed 's/^/    /' "$work/.diff" | head -40
    failed=$((failed + 1))
  else
    echo "ok   $name"
    passed=$((passed + 1))
  fi
  rm -rf "$work"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
