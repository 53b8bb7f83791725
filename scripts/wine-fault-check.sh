#!/usr/bin/env bash
# Builds quarnel.dll with one deliberate fault, from a copy of the sources,
# and runs the test host of build/mingw<bits> on it under Wine. The host must
# fail: this shows that the Windows tests see the fault. Not part of CI.
#
#   wine-fault-check.sh <32|64> <fault>     faults: see the case below
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { sed -n '2,7p' "$0"; exit 2; }
bits=$1 fault=$2
work=$root/build/win-fault/$bits-$fault

rm -rf "$work"
mkdir -p "$work/src"
(cd "$root" && tar cf - --exclude=./build --exclude=./.git .) | (cd "$work/src" && tar xf -)
cd "$work/src"
case $fault in
  # An export name as a __stdcall decoration would give it.
  decorated-name) sed -i 's/^    MRBeginExport$/    MRBeginExport@4 = MRBeginExport/' plugin/quarnel.def ;;
  # Entry points that remove their own arguments (32-bit only: x86-64 has one
  # calling convention).
  stdcall) sed -i 's/#define QUARNEL_CALL __cdecl/#define QUARNEL_CALL __stdcall/' include/quarnel.h ;;
  # Two descriptor slots swapped, and the extension written 4 bytes late.
  swapped-slots) sed -i 's/->endLayer = MREndLayer;/->endLayer = MREndExport;/; s/->endExport = MREndExport;/->endExport = MREndLayer;/' plugin/entry_points.cpp ;;
  extension-offset) sed -i 's/memcpy(descriptor->extension, /memcpy(descriptor->extension + 4, /' plugin/entry_points.cpp ;;
  # The module reads the triangle array where the host keeps its unread field.
  patch-layout)
    sed -i '/QUARNEL_STATIC_ASSERT(offsetof/d; /QUARNEL_STATIC_ASSERT(sizeof/d' include/quarnel.h
    sed -i 's/^    const void \*notRead;$/@@/; s/^    const int32_t \*triangles;$/    const void *notRead;/; s/^@@$/    const int32_t *triangles;/' include/quarnel.h ;;
  # The module entry fails thread notifications, or keeps the program's handle.
  thread-false) sed -i 's|DWORD /\*reason\*/|DWORD reason|; s|return TRUE;|return reason == DLL_PROCESS_ATTACH \|\| reason == DLL_PROCESS_DETACH;|' plugin/module_entry_windows.cpp ;;
  exe-handle) sed -i 's/moduleHandle = instance;/moduleHandle = instance == nullptr ? instance : GetModuleHandleA(nullptr);/' plugin/module_entry_windows.cpp ;;
  # An unload no longer writes out and closes the open file.
  no-unload-close) sed -i 's/~CloseAtUnload() { closeOutputFile(); }/~CloseAtUnload() {}/' rwx/output_file.cpp ;;
  # The file is opened denying other writers.
  deny-write) sed -i 's/std::fopen(path, "wb")/_fsopen(path, "wb", _SH_DENYWR)/; s/#include <cstdio>/#include <cstdio>\n#include <share.h>/' rwx/file_system.cpp ;;
  *) echo "unknown fault $fault" >&2; exit 2 ;;
esac
if diff -r -q "$root/plugin" plugin >/dev/null && diff -r -q "$root/include" include >/dev/null &&
  diff -r -q "$root/rwx" rwx >/dev/null; then
  echo "the fault $fault no longer applies to the sources" >&2
  exit 2
fi
toolchain=$root/cmake/mingw-$([ "$bits" = 32 ] && echo i686 || echo x86_64).cmake
cmake -S . -B ../build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF >/dev/null &&
  cmake --build ../build -j2 --target quarnel >/dev/null || { echo "the faulty module does not build" >&2; exit 2; }

windows=$root/build/mingw$bits/tests/windows
bash "$root/scripts/wine-run-host.sh" "$bits" "$windows/wine-prefix" "$windows/quarnel_windows_host.exe" \
  ../build/quarnel.dll "$work/output" "$root/tests/fixtures"
if [ $? -eq 0 ]; then
  echo "NOT SEEN: the host passed with the fault $fault"
  exit 1
fi
echo "SEEN: the host failed with the fault $fault"
