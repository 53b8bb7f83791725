#!/usr/bin/env bash
# Counts the instructions of the module's hot paths under callgrind, the
# figure that stays put on a busy machine: per corner welded (three corner
# shapes), per number written (two ranges of values) and per worst-case
# export through the entry points (8 layers x 6666 triangles over 19999
# positions), with the export's costliest functions. With --baselines, the
# same counts for meshoptimizer's remap, the linear scan (distinct corners
# only; it adds about a minute), snprintf and std::to_chars.
# Usage: scripts/callgrind.sh [--baselines] [build folder, default build/bench]
set -euo pipefail
cd "$(dirname "$0")/.."
driver_flags=()
if [ "${1:-}" = --baselines ]; then
  driver_flags=(--baselines)
  shift
fi
build=${1:-build/bench}

if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset bench -B "$build" >/dev/null; fi
cmake --build "$build" -j2 --target quarnel_callgrind >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=yes --callgrind-out-file="$out/callgrind.out" \
  "$build/bench/quarnel_callgrind" "${driver_flags[@]}" >"$out/phases.txt" 2>"$out/valgrind.log" || {
  cat "$out/valgrind.log" >&2
  exit 1
}

# Each phase's dump names the phase in its "desc: Trigger" line and holds
# its instruction total in the "totals:" line.
declare -A instructions dumps
for dump in "$out"/callgrind.out.*; do
  phase=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
  [ -n "$phase" ] || continue
  instructions[$phase]=$(awk '/^totals:/ {print $2}' "$dump")
  dumps[$phase]=$dump
done

printf '%-32s %15s %10s %16s\n' phase instructions units "instr/unit"
while read -r phase units unit; do
  [ -n "${instructions[$phase]:-}" ] || continue
  awk -v p="$phase" -v i="${instructions[$phase]}" -v n="$units" -v u="$unit" \
    'BEGIN { printf "%-32s %15.0f %10d %12.1f/%s\n", p, i, n, i / n, u }'
done <"$out/phases.txt"
grep '^export_file_bytes' "$out/phases.txt" || true

echo
echo "Worst-case export, inclusive instructions by function:"
callgrind_annotate --inclusive=yes --threshold=98 "${dumps[export_worst_case]}" 2>/dev/null |
  sed -n '/^ *Ir/,$p' | grep -v '^--' | head -25
