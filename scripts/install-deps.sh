#!/usr/bin/env bash
# Installs every Debian package that building and testing quarnel needs, and
# prepares this machine to start 32-bit Windows programs under Wine.
# Idempotent: a machine that already has everything returns within seconds.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

native_packages=(
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-dev
  clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev
  libmeshoptimizer-dev valgrind gcovr python3 python3-matplotlib g++-multilib
  libassimp-dev assimp-testmodels locales
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev libfreetype-dev fonts-dejavu-core
  dpkg-dev file
  libcli11-dev libgmp-dev
  nlohmann-json3-dev chromium
)
windows_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 qemu-user
)

missing=()
for p in "${native_packages[@]}" "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so that the test that the number formats
# ignore the locale has one to set.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# The kernel of some machines cannot start 32-bit x86 programs itself; route
# them through qemu so that 32-bit Wine can run. Where the kernel runs them
# natively, the registration is simply never consulted.
"$(dirname "$0")/enable-i386-binfmt.sh"
