#!/usr/bin/env bash
# A long recording opened, side by side with the build before: a tenth-second log left
# running for three days (2.6 million lines, about 103 MB, made here), shown by --open and
# offered by the recovery question after a crash. Each program runs headless on a script
# that ends once the recording is shown (or the question asked), five times in turn; the
# median wall time of each is printed, beside the build before's when BENCH_BEFORE names its
# commit (it is cloned and built optimised in build-bench/before).
# Usage: tools/measure/bench_long_log.sh MOMIRO [BENCH_BEFORE=REV]
set -euo pipefail
cd "$(dirname "$0")/../.."
momiro=$(realpath "$1")
out=build-bench/long
mkdir -p "$out"
log=$out/20261218-090000.csv
if [ ! -s "$log" ]; then
  python3 - "$log" <<'PY'
import sys
from datetime import datetime, timedelta
start = datetime(2026, 12, 18, 9, 0, 0)
lines = 3 * 86400 * 10
with open(sys.argv[1], "wb") as f:
    f.write("\ufeff日時,経過(秒),温度(℃),気圧(hPa)\r\n".encode())
    chunk = []
    second = None
    for i in range(lines):
        if i % 10 == 0:
            second = (start + timedelta(seconds=i // 10)).strftime("%Y-%m-%d %H:%M:%S")
        index = min(i, 12000)
        chunk.append(f"{second}.{i % 10},{index // 10}.{index % 10},{20 + i % 7},{1000 + i % 13}\r\n")
        if len(chunk) == 100000:
            f.write("".join(chunk).encode())
            chunk = []
    f.write("".join(chunk).encode())
PY
fi
mkdir -p "$out/crash/kiroku"
ln -f "$log" "$out/crash/kiroku/20261218-090000.csv" 2>/dev/null || cp "$log" "$out/crash/kiroku/"
printf 'start\nprint state SampleCount\n' >"$out/open.script"
printf 'start\nprint dialog\n' >"$out/question.script"

programs=("$momiro")
names=("this build")
if [ -n "${BENCH_BEFORE:-}" ]; then
  before=build-bench/before
  if [ ! -x "$before/build/momiro" ] || [ "$(git -C "$before" rev-parse HEAD 2>/dev/null)" != "$(git rev-parse "$BENCH_BEFORE")" ]; then
    rm -rf "$before"
    git clone -q . "$before"
    git -C "$before" checkout -q "$BENCH_BEFORE"
    cmake -S "$before" -B "$before/build" -DCMAKE_BUILD_TYPE=Release -DMOMIRO_TESTS=OFF >/dev/null
    cmake --build "$before/build" -j8 --target momiro >/dev/null
  fi
  programs+=("$(realpath "$before/build/momiro")")
  names+=("before ($(git rev-parse --short "$BENCH_BEFORE"))")
fi

# Milliseconds of one run.
run_ms() {
  local begin end
  begin=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - begin) / 1000000 ))
}
median() { sort -n | sed -n 3p; }
printf '%s lines, %s MB\n' "$(wc -l <"$log")" "$(( $(stat -c %s "$log") / 1000000 ))"
for what in open question; do
  declare -A times=()
  for _ in 1 2 3 4 5; do
    for i in "${!programs[@]}"; do
      # The marker, as a crash leaves it, made again for each run (No removes it).
      : >"$out/crash/kiroku/.20261218-090000.open"
      if [ "$what" = open ]; then
        ms=$(cd "$out" && run_ms "${programs[$i]}" --open "$(basename "$log")" --no-log --script open.script)
      else
        ms=$(cd "$out/crash" && run_ms "${programs[$i]}" --script ../question.script)
      fi
      times[$i]="${times[$i]:-} $ms"
    done
  done
  for i in "${!programs[@]}"; do
    label=$([ "$what" = open ] && echo "--open of the three-day log" || echo "recovery question of it")
    printf '%-34s %-22s %5s ms (runs:%s)\n' "$label" "${names[$i]}" "$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)" "${times[$i]}"
  done
  unset times
done
