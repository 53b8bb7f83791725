#!/usr/bin/env bash
# Counts the instructions of the module's hot paths under callgrind, the
# figure that stays put on a busy machine: per corner welded (three corner
# shapes), per number written (two ranges of values) and per worst-case
# export through the entry points (8 layers x 6666 triangles over 19999
# positions), with the export's costliest functions. With --baselines, the
# same counts for meshoptimizer's remap, the linear scan (distinct corners
# only; it adds about a minute), snprintf and std::to_chars. With --m32, the
# module's code built for 32-bit x86 (gcc -m32 from g++-multilib, no SSE, as
# the 32-bit Windows module is built), counted by callgrind's x86 tool; needs
# a kernel that runs 32-bit programs.
# Usage: scripts/callgrind.sh [--baselines | --m32] [build folder, default build/bench or build/callgrind32]
set -euo pipefail
cd "$(dirname "$0")/.."
driver_flags=()
mode=native
case "${1:-}" in
--baselines)
  driver_flags=(--baselines)
  shift
  ;;
--m32)
  mode=m32
  shift
  ;;
esac

if [ "$mode" = m32 ]; then
  build=${1:-build/callgrind32}
  mkdir -p "$build"
  driver="$build/quarnel_callgrind"
  # The flags of the Release build; no position-independent code, as in the
  # Windows module, which keeps a register free on x86.
  common=(-m32 -std=c++20 -O3 -DNDEBUG -fno-pie -Iinclude -I.)
  module_sources=(rwx/number_format.cpp rwx/file_system.cpp rwx/output_file.cpp rwx/model_lines.cpp
    rwx/export_frame.cpp geometry/stores.cpp geometry/weld.cpp geometry/vertex_text.cpp
    geometry/weld_and_emit.cpp geometry/layer_passes.cpp plugin/entry_points.cpp)
  objects=()
  for source in "${module_sources[@]}"; do
    object="$build/$(echo "$source" | tr / _).o"
    g++ "${common[@]}" -fno-exceptions -fno-rtti -c "$source" -o "$object"
    objects+=("$object")
  done
  g++ "${common[@]}" -DQUARNEL_NO_BASELINES -no-pie bench/callgrind_driver.cpp bench/workloads.cpp \
    bench/export_driver.cpp bench/straightforward_exporter.cpp "${objects[@]}" -o "$driver"
else
  build=${1:-build/bench}
  if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset bench -B "$build" >/dev/null; fi
  cmake --build "$build" -j2 --target quarnel_callgrind >/dev/null
  driver="$build/bench/quarnel_callgrind"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=yes --callgrind-out-file="$out/callgrind.out" \
  "$driver" "${driver_flags[@]}" >"$out/phases.txt" 2>"$out/valgrind.log" || {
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
