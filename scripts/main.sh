#!/usr/bin/env bash
# Sets up a fresh machine, builds the module and the stand-in host tool, and
# exports a real model that no one here wrote (from Debian's assimp-testmodels)
# through the module, loaded and driven as a modelling host does; the written
# file is read back and checked, drawn into a PNG beside it, and the tool
# prints its summary.
# QUARNEL_BUILD_DIR chooses the build folder (default build/dev).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${QUARNEL_BUILD_DIR:-build/dev}
cmake --preset dev -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quarnel-export

model=/usr/share/assimp/models/OBJ/spider.obj
"$build/quarnel-export" "$model" -o "$build/spider.rwx" --verify --preview
