#!/usr/bin/env bash
# Checks a built quarnel.dll as a host's loader sees it: the machine type,
# the name in its export table, exactly the six entry points by undecorated
# name, and no DLL beyond the system's own.
set -euo pipefail
objdump=$1 dll=$2 machine=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
dump=$("$objdump" -p "$dll")

# The COFF header's machine field, 4 bytes past the PE signature whose
# offset stands at 0x3c.
pe_offset=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
machine_field=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$dll" | tr -d ' ')
case $machine in
  i386) [ "$machine_field" = 014c ] || fail "machine type is $machine_field, not i386 (014c)" ;;
  x86-64) [ "$machine_field" = 8664 ] || fail "machine type is $machine_field, not x86-64 (8664)" ;;
esac
grep -q '^Name[[:space:]]*[0-9a-f]* quarnel.dll$' <<<"$dump" || fail "export table is not named quarnel.dll"

names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {table=1; next} table && /^[[:space:]]*\[/ {print $NF} table && /^$/ {table=0}' <<<"$dump" | sort)
expected=$(printf '%s\n' MRBeginExport MRBeginLayer MRDescribeMe MREndExport MREndLayer MRExportPatch)
[ "$names" = "$expected" ] || fail "exports are not exactly the six entry points:
$names"

imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
for dll_name in $imports; do
  case $dll_name in
    kernel32.dll|msvcrt.dll|user32.dll|ntdll.dll|api-ms-win-*) ;;
    *) fail "depends on a non-system DLL: $dll_name" ;;
  esac
done
echo "PASS: $dll exports exactly the six entry points ($machine); imports: $(echo $imports)"
