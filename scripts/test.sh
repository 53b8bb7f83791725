#!/usr/bin/env bash
# Sets up a fresh machine and runs every test of the project: the native
# module's tests, the same under address and undefined-behaviour sanitizers,
# the Windows modules' checks, a plain build as a user makes it and the
# Debian package.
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

# As a user builds: no preset, the default generator and options, except
# that warnings are errors here as everywhere in CI. Then the Debian package
# from that build, installed, used and removed.
echo "==> plain Release build"
plain=build/plain-release
cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$plain" -j "$jobs"
ctest --test-dir "$plain" -j "$jobs" --output-on-failure
echo "==> Debian package"
rm -f "$plain"/quarnel_*.deb
cmake --build "$plain" --target package
scripts/check-deb.sh "$plain"/quarnel_*.deb

scripts/fuzz-smoke.sh
scripts/valgrind-tests.sh build/dev
scripts/bench-smoke.sh
