#!/usr/bin/env bash
# Installs the toolchains and system packages the build needs, only when missing.
# Safe to run again: a second run installs nothing.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  NEED_UPDATE=1
fi

pkgs=(
  # toolchains
  g++ cmake ninja-build make pkg-config clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  libz-mingw-w64-dev nasm
  # runtime for the product's tests
  wine wine32:i386 xvfb xauth
  # host libraries and test tools
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libgif-dev libpcre3-dev libssl-dev
  # real peers used by tests
  zip unzip python3 gzip coreutils openssl netcat-openbsd pcregrep
  # source packages need these to unpack
  dpkg-dev
)
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done

if [ ${#need[@]} -gt 0 ]; then
  echo "deps: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
echo "deps: tools ready"
