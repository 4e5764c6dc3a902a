#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build briefly on its seed corpus, each in a scratch directory
# (new inputs and crash files go there, never into the source tree; a failing fuzzer's
# directory is kept). Fails when a fuzzer
# finds a crash, a leak or a sanitizer report.
# Each fuzzer runs twice: from its seeds with libFuzzer's growing lengths, then with
# -len_control=0, so inputs of up to max_len bytes (the default 4096, a log of a hundred
# lines; 64 KiB for the log reader, a piece of a file as it is read) are tried from the start.
# Usage: fuzz_smoke.sh BUILD_DIR CORPUS_DIR [RUNS [SECONDS]]
set -u
build=$(realpath "$1")
corpus=$(realpath "$2")
runs=${3:-20000}
seconds=${4:-10}
failed=0
# NAME:CORPUS, the script reader starting from the scripts' seeds and dictionary.
for pair in settings:settings tables:tables box:box script:script script_reader:script log_reader:log marker:marker share_request:share_request; do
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
  large=(-len_control=0)
  [ "$name" = log_reader ] && large+=(-max_len=65536)
  if (cd "$work" && "$fuzzer" "${dict[@]}" -runs="$runs" -max_total_time="$seconds" -timeout=25 \
        -close_fd_mask=3 -artifact_prefix="$work/" "$work/new" "$corpus/$seeds" >"$work/log" 2>&1 &&
      "$fuzzer" "${dict[@]}" "${large[@]}" -runs="$runs" -max_total_time="$seconds" -timeout=25 \
        -close_fd_mask=3 -artifact_prefix="$work/" "$work/new" >>"$work/log" 2>&1); then
    echo "ok   $name: $(grep -o 'Done [0-9]* runs' "$work/log" | tr '\n' ' ')"
    rm -rf "$work"
  else
    echo "FAIL $name"
    tail -40 "$work/log" | sed 's/^/    /'
    ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|    kept: $work/|"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ]
