#!/usr/bin/env bash
# Checks that quarnel.so exports exactly the six entry points and nothing
# else of its own.
set -euo pipefail
module=$1
names=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
expected=$(printf '%s\n' MRBeginExport MRBeginLayer MRDescribeMe MREndExport MREndLayer MRExportPatch)
if [ "$names" != "$expected" ]; then
  echo "FAIL: $module exports:"; echo "$names"; exit 1
fi
echo "PASS: $module exports exactly the six entry points"
