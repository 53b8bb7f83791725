#!/usr/bin/env bash
# Installs the Debian package with apt from the file, as a user does, uses
# what it installed, and removes it again:
#
#   - the package holds exactly the files it should, under /usr;
#   - quarnel-export runs from PATH, finds the installed module by itself,
#     and exports and verifies a real model;
#   - pkg-config names the installed header's and module's folders;
#   - removing the package leaves none of its files behind, and purging it
#     none of its records.
#
#   scripts/check-deb.sh PACKAGE.deb
#
# Needs root (or sudo). A quarnel package already installed is left alone:
# the check stops rather than replace it.
set -euo pipefail

deb=$(realpath "$1")
model=/usr/share/assimp/models/OBJ/spider.obj
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -q -y "$@"
}
is_installed() {
  dpkg-query -W -f='${Status}' quarnel 2>/dev/null | grep -q 'install ok installed'
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if is_installed; then
  fail "a quarnel package is installed already; remove it first (apt-get remove quarnel)"
fi

work=$(mktemp -d)
installed_by_us=no
cleanup() {
  if [ "$installed_by_us" = yes ] && is_installed; then apt_get purge quarnel >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "==> apt-get install $deb"
installed_by_us=yes
apt_get install --no-install-recommends "$deb"
is_installed || fail "apt did not install the package"

files=$(dpkg -L quarnel | while read -r path; do [ -d "$path" ] || echo "$path"; done | sort)
expected=$(printf '%s\n' /usr/bin/quarnel-export /usr/include/quarnel.h /usr/lib/quarnel/quarnel.so \
  /usr/lib/pkgconfig/quarnel.pc /usr/share/doc/quarnel/LICENSE /usr/share/doc/quarnel/README.md \
  /usr/share/doc/quarnel/copyright | sort)
[ "$files" = "$expected" ] || fail "the package holds
$files
instead of
$expected"

hash -r
[ "$(command -v quarnel-export)" = /usr/bin/quarnel-export ] ||
  fail "quarnel-export on PATH is $(command -v quarnel-export || echo nothing), not the package's"
quarnel-export --help | grep -q '^Usage: quarnel-export' || fail "quarnel-export --help printed no usage"
(cd "$work" && quarnel-export "$model" -o model.rwx --verify) | tee "$work/tool.log"
grep -q '^module .*, /usr/lib/quarnel/quarnel.so$' "$work/tool.log" ||
  fail "the tool did not load the installed module"
[ "$(pkg-config --variable=moduledir quarnel)" = /usr/lib/quarnel ] || fail "pkg-config gives another moduledir"
[ "$(pkg-config --cflags quarnel)" = "" ] || [ "$(pkg-config --cflags quarnel)" = "-I/usr/include" ] ||
  fail "pkg-config gives the cflags $(pkg-config --cflags quarnel)"

echo "==> apt-get remove quarnel"
apt_get remove quarnel
hash -r
for path in $files /usr/lib/quarnel /usr/share/doc/quarnel; do
  [ ! -e "$path" ] || fail "$path is left behind"
done
! command -v quarnel-export >/dev/null || fail "quarnel-export is still on PATH"
# CPack gives the package an ldconfig call on removal, which dpkg keeps until
# a purge; after that, dpkg knows nothing of the package.
echo "==> apt-get purge quarnel"
apt_get purge quarnel
status=$(dpkg-query -W -f='${db:Status-Abbrev}' quarnel 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "un " ] || fail "dpkg still knows the package as '$status'"
echo "package check passed"
