#!/usr/bin/env bash
# A short run of the benchmarks for CI: builds them and runs every case that
# takes milliseconds once or a few times, to show that they work. It asserts
# nothing about speed; scripts/bench.sh is the full run.
set -euo pipefail
echo "==> benchmarks, smoke run"
cd "$(dirname "$0")/.."
build=build/bench

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
results="$build/smoke.json"
"$build/bench/quarnel_bench" --benchmark_min_time=0.01 \
  --benchmark_filter='/module|meshopt|format/|raw_floor|straightforward/triangles:100/' \
  --benchmark_out="$results" --benchmark_out_format=json
bench/report.py "$results" >/dev/null
"$build/bench/quarnel_callgrind" >/dev/null
