#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and exports a model through it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
