#!/usr/bin/env bash
# Builds the user's zip with CPack and checks what it holds: exactly the
# 32-bit quarnel.dll, the 64-bit one in x64/, the public header and the
# install note, each the same bytes as in the build.
#   check_package.sh <cpack> <build folder> <32-bit dll> <64-bit dll> <source folder>
set -euo pipefail
cpack=$1 build=$2 dll32=$3 dll64=$4 source=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$build/package-check
rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
zips=("$work"/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "cpack made no single zip: $(ls "$work")"
zip=${zips[0]}
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$work/unpacked/$(basename "$zip" .zip)
[ -d "$top" ] || fail "the zip has no top folder $(basename "$top")"

listing=$(cd "$top" && find . -type f | sort)
expected=$(printf '%s\n' ./INSTALL.txt ./LICENSE.txt ./include/quarnel.h ./quarnel.dll ./x64/quarnel.dll)
[ "$listing" = "$expected" ] || fail "the zip holds
$listing
instead of
$expected"

cmp "$top/quarnel.dll" "$dll32" || fail "quarnel.dll is not the 32-bit build's"
cmp "$top/x64/quarnel.dll" "$dll64" || fail "x64/quarnel.dll is not the 64-bit build's"
cmp "$top/include/quarnel.h" "$source/include/quarnel.h" || fail "the header differs"
cmp "$top/INSTALL.txt" "$source/packaging/INSTALL.txt" || fail "the install note differs"
cmp "$top/LICENSE.txt" "$source/LICENSE" || fail "the licence differs"
[ "$(od -An -tx2 -j$(($(od -An -tu4 -j60 -N4 "$top/x64/quarnel.dll") + 4)) -N2 "$top/x64/quarnel.dll" | tr -d ' ')" = 8664 ] ||
  fail "x64/quarnel.dll is not an x86-64 module"
echo "PASS: $(basename "$zip") holds the two DLLs, the header, the install note and the licence"
