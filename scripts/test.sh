#!/usr/bin/env bash
# Sets up a fresh machine and runs every test of the project: the native
# module's tests, the same under address and undefined-behaviour sanitizers,
# and the Windows modules' checks.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
for preset in dev asan mingw32 mingw64; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/fuzz-smoke.sh
scripts/valgrind-tests.sh build/dev
scripts/bench-smoke.sh
