#!/usr/bin/env bash
# Cross-builds the third-party libraries of the win32 target from Debian's own source
# packages into a cache outside the work tree. Each library lands in its own prefix keyed
# by the source version and the compiler, so a machine builds each one once; a second run
# only prints the prefix.
#
# Usage: deps/build-deps.sh            prints the prefix that holds include/ and lib/
# Env:   QK_DEPS_CACHE (default /var/cache/qk-deps), QK_JOBS (default nproc)
set -euo pipefail

CACHE=${QK_DEPS_CACHE:-/var/cache/qk-deps}
JOBS=${QK_JOBS:-$(nproc)}
HOST=i686-w64-mingw32
CC_W="$HOST-gcc-posix"
CXX_W="$HOST-g++-posix"
mkdir -p "$CACHE"
log() { echo "deps: $*" >&2; }

compiler_id=$( ("$CXX_W" --version | head -1; "$CC_W" -dumpfullversion) | sha1sum | cut -c1-10)

# deb-src entries derived from this machine's own apt sources, so no host is named here.
ensure_deb_src() {
  local out=/etc/apt/sources.list.d/qk-deb-src.sources
  [ -f "$out" ] && return 0
  local src=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q '^Types:.*deb-src' "$f" && return 0
    src+=$(sed -e 's/^Types: deb$/Types: deb-src/' "$f")$'\n\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -q '^deb-src' /etc/apt/sources.list && return 0
    src+=$(grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' || true)
  fi
  if [ -n "$src" ]; then
    printf '%s\n' "$src" > "$out"
    apt-get update -qq
  fi
}

src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2; exit}'; }

# Fetches a source package's upstream tarball (that is all the builds need) and unpacks
# it into $2; echoes the top folder.
fetch_source() {
  local pkg=$1 dest=$2
  rm -rf "$dest"; mkdir -p "$dest"
  # Only the upstream tarball is needed; a newer Debian revision whose own files are not
  # served yet still brings it, so a partial download is fine.
  ( cd "$dest" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1 ) || true
  local tarball
  tarball=$(ls "$dest"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1)
  [ -n "$tarball" ] || { log "cannot download the source of $pkg"; exit 1; }
  tar -xf "$tarball" -C "$dest"
  find "$dest" -mindepth 1 -maxdepth 1 -type d | head -1
}

PREFIX="$CACHE/win32-$compiler_id"
mkdir -p "$PREFIX/include" "$PREFIX/lib"
TOOLCHAIN="$PREFIX/mingw-toolchain.cmake"
cat > "$TOOLCHAIN" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER $CC_W)
set(CMAKE_CXX_COMPILER $CXX_W)
set(CMAKE_RC_COMPILER $HOST-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$HOST $PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TC

# Runs build function $2 for source package $1 unless its stamp exists.
build_one() {
  local pkg=$1 fn=$2 ver stamp work
  ver=$(src_version "$pkg")
  [ -n "$ver" ] || { log "no source version known for $pkg"; exit 1; }
  stamp="$PREFIX/.stamp-$pkg-$ver"
  [ -f "$stamp" ] && return 0
  log "building $pkg $ver for win32"
  work="$CACHE/work/$pkg"
  local top; top=$(fetch_source "$pkg" "$work")
  local t0=$SECONDS
  # Not inside an || list, so that errexit holds within the build function.
  set +e
  ( set -e; cd "$top"; "$fn" ) > "$CACHE/work/$pkg.log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    log "build of $pkg failed; see $CACHE/work/$pkg.log"; tail -40 "$CACHE/work/$pkg.log" >&2; exit 1
  fi
  log "$pkg done in $((SECONDS - t0)) s"
  touch "$stamp"
  rm -rf "$work"
}

b_pcre3() {
  ./configure --host=$HOST CC=$CC_W CXX=$CXX_W --prefix="$PREFIX" \
    --enable-pcre16 --enable-utf --enable-unicode-properties --disable-cpp \
    --disable-shared --enable-static --disable-pcregrep-libz --disable-pcregrep-libbz2
  # A generated source that only `make all` would create before the library.
  cp pcre_chartables.c.dist pcre_chartables.c
  make -j"$JOBS" libpcre16.la
  make install-libLTLIBRARIES install-includeHEADERS install-nodist_includeHEADERS
}

b_libpng() {
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  cmake --build build -j"$JOBS"
  cmake --install build
}

b_libjpeg() {
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON
  cmake --build build -j"$JOBS"
  cmake --install build
}

b_giflib() {
  # Its Makefile is Unix-only: the library is eight C files.
  local objs=()
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    $CC_W -O2 -c "$f.c" -o "$f.o"; objs+=("$f.o")
  done
  $HOST-ar rcs "$PREFIX/lib/libgif.a" "${objs[@]}"
  cp gif_lib.h "$PREFIX/include/"
}

b_libdeflate() {
  # Only its CRC-32 is used (carry-less multiply with run-time dispatch); its Makefile
  # names the static library this way for Windows compilers.
  make -j"$JOBS" CC=$CC_W AR=$HOST-ar libdeflatestatic.lib
  cp libdeflatestatic.lib "$PREFIX/lib/libdeflate.a"
  cp libdeflate.h "$PREFIX/include/"
}

b_openssl() {
  ./Configure mingw --cross-compile-prefix=$HOST- no-tests no-shared \
    --prefix="$PREFIX" --libdir=lib CC=gcc-posix CXX=g++-posix
  make -j"$JOBS" build_libs
  make install_dev
}

b_icu() {
  cd source
  local native="$CACHE/work/icu-native"
  rm -rf "$native"; mkdir -p "$native"
  ( cd "$native" && "$OLDPWD/configure" --disable-tests --disable-samples --disable-extras \
      && make -j"$JOBS" )
  mkdir -p build-w32 && cd build-w32
  ../configure --host=$HOST CC=$CC_W CXX=$CXX_W --prefix="$PREFIX" \
    --with-cross-build="$native" --enable-static --disable-shared \
    --disable-tests --disable-samples --disable-extras --disable-tools \
    CFLAGS=-O2 CXXFLAGS="-O2 -std=c++17" CPPFLAGS=-DU_STATIC_IMPLEMENTATION
  make -j"$JOBS"
  make install
  # With static packaging the real data archive is installed under bin/, while lib/ gets
  # the stub data library; linking the stub leaves every data-driven service (break
  # iterators, collators, locales) failing at run time.
  mv -f "$PREFIX/bin/libsicudt.a" "$PREFIX/lib/libsicudt.a"
  rm -rf "$native"
}

ensure_deb_src
# A stamp alone does not prove a good ICU: a data library of a few bytes is the stub.
for st in "$PREFIX"/.stamp-icu-*; do
  [ -e "$st" ] || continue
  if [ "$(stat -c %s "$PREFIX/lib/libsicudt.a" 2>/dev/null || echo 0)" -lt 1000000 ]; then
    log "ICU's data library is the stub: rebuilding ICU"; rm -f "$st"
  fi
done
build_one pcre3 b_pcre3
build_one libpng1.6 b_libpng
build_one libjpeg-turbo b_libjpeg
build_one giflib b_giflib
build_one libdeflate b_libdeflate
build_one openssl b_openssl
build_one icu b_icu
echo "$PREFIX"
