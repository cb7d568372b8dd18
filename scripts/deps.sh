#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo disc need, when they are missing.
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpng-dev libsdl2-dev libmpeg2-4-dev
  libgtest-dev libgmock-dev libbenchmark-dev libosmesa6-dev
  xorriso ffmpeg binutils-m68k-linux-gnu z80asm
  libfreetype-dev fonts-dejavu-core
  xvfb x11-apps
  clang-format-14
  gcc-mipsel-linux-gnu g++-mipsel-linux-gnu binutils-mipsel-linux-gnu qemu-user-static
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends "${missing[@]}"; }
else
  echo "deps: missing packages: ${missing[*]}"
  echo "deps: run: sudo apt-get install -y ${missing[*]}"
  exit 1
fi
