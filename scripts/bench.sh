#!/usr/bin/env bash
# The full benchmark run: builds the bench preset, runs every benchmark with
# five repetitions in random order (so that a busy spell of the machine
# spreads over every case instead of landing on one), prints the same-run
# ratios and the scaling table with its raw floors, and redraws
# docs/scaling.png. Then scripts/callgrind.sh gives the instruction
# counts. Takes a few minutes: the straightforward exporter needs seconds per
# full-size export.
# Usage: scripts/bench.sh [extra quarnel_bench flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j2
results="$build/results.json"
"$build/bench/quarnel_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json "$@"
echo
bench/report.py "$results"
mkdir -p docs
scripts/plot_scaling.py "$results" docs/scaling.png
echo "Plot: docs/scaling.png; instruction counts: scripts/callgrind.sh"
