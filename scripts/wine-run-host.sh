#!/usr/bin/env bash
# Runs the Windows test host under Wine and passes its exit code on: the
# 32-bit host under 32-bit Wine (through qemu where the kernel cannot start
# 32-bit programs), the 64-bit host under 64-bit Wine. The Wine prefix lives
# in the build folder: it is created on the first run and kept for later
# ones. The Wine server is stopped at the end. A Wine that cannot be set up
# or started is a failure with a message, never a skip.
#
#   wine-run-host.sh <32|64> <prefix folder> <host.exe> <quarnel.dll> <output folder> <fixture folder>
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ $# -eq 6 ] || fail "usage: $0 <32|64> <prefix folder> <host.exe> <quarnel.dll> <output folder> <fixture folder>"
bits=$1 prefix=$(realpath -m "$2") host=$3 dll=$4 output=$5 fixtures=$6

case $bits in
  32) loader=/usr/lib/wine/wine arch=win32 ;;
  64) loader=/usr/lib/wine/wine64 arch=win64 ;;
  *) fail "the first argument is 32 or 64, not $bits" ;;
esac
[ -x "$loader" ] || fail "$loader is missing; scripts/install-deps.sh installs it"
command -v wineserver >/dev/null || fail "wineserver is missing; scripts/install-deps.sh installs it"
# 32-bit Wine under qemu cannot start in a UTF-8 locale ("failed to map the
# shared user data"), so run Wine with no locale at all.
for variable in $(env | sed -n 's/^\(LANG\|LANGUAGE\|LC_[A-Z_]*\)=.*/\1/p'); do unset "$variable"; done
unset DISPLAY WAYLAND_DISPLAY
"$loader" --version >/dev/null 2>&1 ||
  fail "$loader does not start; for 32-bit Wine the kernel must run 32-bit x86 programs or hand them to qemu-i386 (scripts/enable-i386-binfmt.sh)"
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all
# No Mono or Gecko installers and no desktop menu entries.
boot_overrides="mscoree,mshtml=;winemenubuilder.exe=d"

trap 'wineserver -k >/dev/null 2>&1' EXIT

# Waits until every Wine process has ended, or until those left have used no
# processor time for 30 s: under qemu the session processes that wineboot
# starts (explorer, winedevice) may idle on instead of ending.
wait_until_wine_is_idle() {
  local last=-1 now idle=0
  until timeout 10 wineserver -w; do
    now=$(ps -e -o times=,args= | awk '/wine/ && !/awk/ {total += $1} END {print total + 0}')
    if [ "$now" = "$last" ]; then idle=$((idle + 10)); else idle=0; fi
    last=$now
    if [ "$idle" -ge 30 ]; then
      echo "Stopping the Wine processes left idle by wineboot"
      return
    fi
  done
}
mkdir -p "$(dirname "$prefix")"
boot_log=$prefix.log

if [ ! -e "$prefix/.quarnel-ready" ]; then
  rm -rf "$prefix"
  echo "Creating the $bits-bit Wine prefix $prefix (once per build folder)"
  started=$SECONDS
  # Under qemu the first process may give up while the wineboot it started
  # goes on; what counts is the prefix once every Wine process has ended.
  WINEDLLOVERRIDES=$boot_overrides "$loader" wineboot --init >"$boot_log" 2>&1
  wait_until_wine_is_idle
  # Stopping the server writes the registry out.
  wineserver -k >/dev/null 2>&1
  wineserver -w
  if [ ! -f "$prefix/system.reg" ] || [ ! -f "$prefix/drive_c/windows/system32/kernel32.dll" ]; then
    tail -n 20 "$boot_log" >&2
    fail "could not create the $bits-bit Wine prefix $prefix; Wine's log: $boot_log"
  fi
  touch "$prefix/.quarnel-ready"
  echo "Wine prefix created in $((SECONDS - started)) s"
fi

windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

rm -rf "$output"
mkdir -p "$output"
host_log=$output.log
wine_log=$output-wine.log
echo "Starting the $bits-bit test host under Wine"
started=$SECONDS
# The host runs alone: the prefix is set up, so the session start-up that
# wineboot and the service manager do (minutes under qemu) is left out.
WINEDLLOVERRIDES="$boot_overrides;services.exe=d;wineboot.exe=d" "$loader" "$host" \
  "$(windows_path "$dll")" "$(windows_path "$output")" "$(windows_path "$fixtures")" 2>"$wine_log" |
  tr -d '\r' | tee "$host_log"
status=${PIPESTATUS[0]}
echo "The test host ran for $((SECONDS - started)) s and exited with $status"

if ! grep -q '^quarnel-host (' "$host_log"; then
  tail -n 20 "$wine_log" >&2
  fail "the $bits-bit test host did not run to its end under Wine (exit code $status); Wine's log: $wine_log"
fi
exit "$status"
