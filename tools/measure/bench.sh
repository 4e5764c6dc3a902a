#!/usr/bin/env bash
# Builds the benchmarks (optimised, in build-bench/) and prints the table of measured bars.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=build-bench tools/setup.sh -DCMAKE_BUILD_TYPE=Release -DMOMIRO_BENCH=ON -DMOMIRO_TESTS=OFF
build-bench/momiro_bench "$@"
# The three-day log opened, beside the build before when BENCH_BEFORE names it.
tools/measure/bench_long_log.sh build-bench/momiro
