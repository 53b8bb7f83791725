#!/usr/bin/env bash
# Line and branch coverage of the module's own code (plugin/, rwx/,
# geometry/) under the native test suite: builds the coverage preset in
# build/coverage, runs every test, and writes a summary to the terminal,
# build/coverage/coverage.txt and an HTML report in build/coverage/html/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/coverage
cmake --preset coverage -B "$build" >/dev/null
cmake --build "$build" -j 2
# Counts from an earlier run would add up with this one's.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" -j 2 --output-on-failure >"$build/ctest.log" || {
  tail -n 40 "$build/ctest.log"
  exit 1
}
tail -n 3 "$build/ctest.log"

mkdir -p "$build/html"
# Branches that only the compiler made (exception paths of the C++ runtime)
# say nothing about the module's own decisions.
gcovr --root . --object-directory "$build" \
  --filter 'plugin/' --filter 'rwx/' --filter 'geometry/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --txt "$build/coverage.txt" --html-details "$build/html/index.html" --print-summary
