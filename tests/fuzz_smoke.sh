#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build briefly on its seed corpus, each in a scratch directory
# (new inputs and crash files go there, never into the source tree; a failing fuzzer's
# directory is kept). Fails when a fuzzer
# finds a crash, a leak or a sanitizer report.
# Usage: fuzz_smoke.sh BUILD_DIR CORPUS_DIR [RUNS [SECONDS]]
set -u
build=$(realpath "$1")
corpus=$(realpath "$2")
runs=${3:-20000}
seconds=${4:-10}
failed=0
# NAME:CORPUS, the script reader starting from the scripts' seeds and dictionary.
for pair in settings:settings tables:tables box:box script:script script_reader:script share_request:share_request; do
  name=${pair%%:*} seeds=${pair#*:}
  fuzzer="$build/fuzz_$name"
  if [ ! -x "$fuzzer" ]; then
    echo "FAIL $name: no fuzzer $fuzzer"
    failed=$((failed + 1))
    continue
  fi
  work=$(mktemp -d)
  mkdir "$work/new"
  dict=()
  [ -f "$corpus/../$seeds.dict" ] && dict=(-dict="$(realpath "$corpus/../$seeds.dict")")
  if (cd "$work" && "$fuzzer" "${dict[@]}" -runs="$runs" -max_total_time="$seconds" -timeout=25 \
        -close_fd_mask=3 -artifact_prefix="$work/" "$work/new" "$corpus/$seeds" >"$work/log" 2>&1); then
    echo "ok   $name: $(grep -o 'Done [0-9]* runs' "$work/log" | tail -1)"
    rm -rf "$work"
  else
    echo "FAIL $name"
    tail -40 "$work/log" | sed 's/^/    /'
    ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|    kept: $work/|"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ]
