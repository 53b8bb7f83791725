#!/usr/bin/env bash
# A bounded run of the export fuzz target, as CI makes it: builds the fuzz
# preset (clang, address and undefined-behaviour sanitizers), replays the
# committed corpus, then fuzzes from it with one worker for FUZZ_SECONDS
# (default 75). An input that fails is saved in build/fuzz/artifacts/ and
# fails the run; it reproduces on its own with
#   build/fuzz/fuzz/quarnel_fuzz_replay build/fuzz/artifacts/crash-...
# or under libFuzzer with build/fuzz/fuzz/quarnel_fuzz <that file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-75}
build=build/fuzz
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j 2 --target quarnel_fuzz quarnel_fuzz_replay

"$build/fuzz/quarnel_fuzz_replay" fuzz/corpus | tail -n 1

# New inputs go to a corpus of the build's own; the committed seeds stay as
# they are.
mkdir -p "$build/corpus" "$build/artifacts"
status=0
"$build/fuzz/quarnel_fuzz" "$build/corpus" fuzz/corpus -max_total_time="$seconds" -timeout=60 \
  -rss_limit_mb=3072 -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  >"$build/fuzz.log" 2>&1 || status=$?
grep -E '^(stat::|#[0-9]+[[:space:]]+DONE)' "$build/fuzz.log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$build/fuzz.log"
  echo "fuzzing found a fault; the input is in $build/artifacts/" >&2
fi
exit "$status"
