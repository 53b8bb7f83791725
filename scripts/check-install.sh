#!/usr/bin/env bash
# Installs a built tree as a user does (`cmake --install --prefix`) into a
# temporary folder and checks what a user and a host developer get there:
#
#   - exactly the files the install should put in place;
#   - pkg-config names the include path and the module's folder, and a small
#     C host compiled with those flags loads the module from that folder;
#   - after the prefix is moved elsewhere, the installed quarnel-export finds
#     the installed module by itself (no --module), run by path and through a
#     symbolic link on PATH, and exports and verifies a real model; and
#     pkg-config, with the .pc file found in the moved prefix, names the
#     moved folders, so that the C host builds and loads the module there.
#
# The tool runs with the build folder hidden behind an empty one where a
# private mount namespace is allowed (unshare), so that nothing can reach
# back into it; elsewhere the module path the tool reports is the check.
#
#   scripts/check-install.sh BUILD_FOLDER BINDIR LIBDIR INCLUDEDIR DOCDIR
#
# The folders are the build's GNUInstallDirs values, relative to the prefix.
# CMAKE names the cmake to install with; CC and QUARNEL_HOST_CFLAGS choose
# how the C host is compiled (a sanitized module needs a host built with the
# same sanitizers).
set -euo pipefail

build=$(realpath "$1")
bindir=$2 libdir=$3 includedir=$4 docdir=$5
model=/usr/share/assimp/models/OBJ/spider.obj

for folder in "$bindir" "$libdir" "$includedir" "$docdir"; do
  if [[ $folder == /* ]]; then
    echo "SKIP: the build installs to the absolute folder $folder, which no other prefix can hold"
    exit 77
  fi
done
if [ ! -f "$model" ]; then
  echo "SKIP: $model is missing (Debian package assimp-testmodels)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$work/first-prefix
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install failed"
}

expected=$(printf '%s\n' "$bindir/quarnel-export" "$includedir/quarnel.h" "$libdir/quarnel/quarnel.so" \
  "$libdir/pkgconfig/quarnel.pc" "$docdir/LICENSE" "$docdir/README.md" | sort)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "the install holds
$installed
instead of
$expected"

# pkg-config names the folders by way of the .pc file's own folder
# (lib/pkgconfig/../..), so paths are compared once resolved. The folders
# must exist: an absent one resolves to itself.
same_folder() {
  [ -d "$1" ] && [ -d "$2" ] && [ "$(realpath "$1")" = "$(realpath "$2")" ]
}
# A host developer's view of the prefix in $1: the .pc file's answers, and
# the C host built with its flags loads the module from its moduledir.
check_pkg_config() {
  local at=$1 moduledir cflags extension
  export PKG_CONFIG_PATH=$at/$libdir/pkgconfig
  moduledir=$(pkg-config --variable=moduledir quarnel) || fail "pkg-config finds no quarnel in $at"
  same_folder "$moduledir" "$at/$libdir/quarnel" || fail "pkg-config gives moduledir $moduledir for $at"
  cflags=$(pkg-config --cflags quarnel)
  [[ $cflags =~ ^-I([^ ]+)\ *$ ]] && same_folder "${BASH_REMATCH[1]}" "$at/$includedir" ||
    fail "pkg-config gives the cflags $cflags for $at"
  rm -f "$work/host"
  # shellcheck disable=SC2086 # the flags are words
  "${CC:-cc}" -std=c11 -Wall -Werror ${QUARNEL_HOST_CFLAGS:-} $cflags "$work/host.c" -o "$work/host" -ldl ||
    fail "a C host does not compile against the header installed in $at"
  extension=$("$work/host" "$moduledir") || fail "the C host cannot load $moduledir/quarnel.so"
  [ "$extension" = rwx ] || fail "the module in $moduledir describes the extension '$extension'"
}

cat >"$work/host.c" <<'EOF'
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <quarnel.h>

/* Loads the module from the folder named on the command line and prints the
   extension it describes. */
int main(int argc, char **argv) {
    char path[4096];
    if (argc != 2 || snprintf(path, sizeof path, "%s/quarnel.so", argv[1]) >= (int)sizeof path) return 2;
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    void (*describe)(PluginDescriptor *) = (void (*)(PluginDescriptor *))dlsym(module, "MRDescribeMe");
    if (describe == NULL) return 1;
    PluginDescriptor descriptor;
    memset(&descriptor, 0, sizeof descriptor);
    describe(&descriptor);
    printf("%.4s\n", descriptor.extension);
    return 0;
}
EOF
check_pkg_config "$prefix"

# After the prefix has moved: a host developer's view, then a user's.
moved=$work/moved-prefix
mv "$prefix" "$moved"
check_pkg_config "$moved"
mkdir "$work/on-path"
ln -s "$moved/$bindir/quarnel-export" "$work/on-path/quarnel-export"

cat >"$work/run-tool.sh" <<'EOF'
set -euo pipefail
moved=$1 bindir=$2 model=$3 work=$4
cd "$work"
"$moved/$bindir/quarnel-export" --help >/dev/null
"$moved/$bindir/quarnel-export" "$model" -o "$work/by-path.rwx" --verify
PATH=$work/on-path:$PATH quarnel-export "$model" -o on-path.rwx --verify
EOF
run=(bash "$work/run-tool.sh" "$moved" "$bindir" "$model" "$work")
if unshare --mount true 2>/dev/null; then
  echo "running the installed tool with $build hidden"
  unshare --mount bash -c 'mount -t tmpfs -o size=1M quarnel-hidden "$1" && shift && "$@"' \
    hide "$build" "${run[@]}" >"$work/tool.log" 2>&1 || {
    cat "$work/tool.log"
    fail "the installed tool failed"
  }
else
  echo "running the installed tool beside $build (no private mount namespace here)"
  "${run[@]}" >"$work/tool.log" 2>&1 || {
    cat "$work/tool.log"
    fail "the installed tool failed"
  }
fi
cat "$work/tool.log"
module_lines=$(grep -c "^module .*, $moved/$libdir/quarnel/quarnel.so\$" "$work/tool.log" || true)
[ "$module_lines" = 2 ] || fail "the tool did not report loading $moved/$libdir/quarnel/quarnel.so in both runs"
[ -s "$work/by-path.rwx" ] && [ -s "$work/on-path.rwx" ] || fail "the tool wrote no file"
echo "install check passed"
