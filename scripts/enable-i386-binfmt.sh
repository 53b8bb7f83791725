#!/usr/bin/env bash
# Registers qemu-i386 as the interpreter of 32-bit x86 ELF programs when the
# kernel cannot start them itself. Idempotent.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
binfmt=/proc/sys/fs/binfmt_misc

if [ ! -e "$binfmt/register" ]; then
  $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
if [ ! -e "$binfmt/register" ]; then
  echo "enable-i386-binfmt: binfmt_misc is not available; 32-bit programs need a kernel that runs them" >&2
  exit 0
fi
if [ -e "$binfmt/qemu-i386" ] || [ -e "$binfmt/quarnel-i386" ]; then
  exit 0
fi
# A kernel that starts 32-bit programs itself needs no interpreter: a
# registration would be consulted first and only slow them down.
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  exit 0
fi
qemu=$(command -v qemu-i386 || command -v qemu-i386-static || true)
if [ -z "$qemu" ]; then
  echo "enable-i386-binfmt: qemu-i386 is not installed" >&2
  exit 1
fi
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":quarnel-i386:M::${magic}:${mask}:${qemu}:F" | $SUDO tee "$binfmt/register" >/dev/null
