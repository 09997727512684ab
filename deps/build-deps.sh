#!/usr/bin/env bash
# Cross-builds the third-party libraries of the win32 target from Debian's own source
# packages into a cache outside the work tree, so that a machine builds each one once.
#
# Cache layout:
#   lib/<name>-<key>/    one library's include/ and lib/, and .source-version (the Debian
#                        source it was built from), written last: without it the folder is
#                        an interrupted build
#   win32-<set>/         the prefix this script prints: one link per library, <set> being
#                        the hash of the libraries' keys
# A library's key hashes the compiler and its recipe: the build function below, the
# helpers it calls and the files it reads, so that changing a flag rebuilds that library.
#
# With every library in the cache the script asks apt nothing and writes nothing (so it
# works without a package index or a network). Only a missing library makes it add a
# deb-src entry and download the library's source package; QK_DEPS_UPDATE=1 also asks the
# package index for newer sources and rebuilds the libraries it has newer sources of.
#
# Usage: deps/build-deps.sh            prints the prefix
# Env:   QK_DEPS_CACHE (default /var/cache/qk-deps), QK_JOBS (default nproc), QK_DEPS_UPDATE
set -euo pipefail

DEPS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CACHE=${QK_DEPS_CACHE:-/var/cache/qk-deps}
JOBS=${QK_JOBS:-$(nproc)}
HOST=i686-w64-mingw32
CC_W="$HOST-gcc-posix"
CXX_W="$HOST-g++-posix"
log() { echo "deps: $*" >&2; }

# name, Debian source package, the recipe's functions, the recipe's files (from deps/).
LIBRARIES=(
  "pcre pcre3 b_pcre3"
  "png libpng1.6 b_libpng write_toolchain"
  "jpeg libjpeg-turbo b_libjpeg write_toolchain"
  "gif giflib b_giflib"
  "deflate libdeflate b_libdeflate"
  "minizip minizip b_minizip"
  "openssl openssl b_openssl"
  "icu icu b_icu icu_trim_data @icu-data.list"
  "pixman pixman b_pixman"
  "cairo cairo b_cairo cairo_zlib b_pixman"
)

# ---------------------------------------------------------------------------------------
# Recipes. Each runs in the unpacked source's top folder and installs into $PREFIX.

write_toolchain() {
  cat > "$1" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER $CC_W)
set(CMAKE_CXX_COMPILER $CXX_W)
set(CMAKE_RC_COMPILER $HOST-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$HOST)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TC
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
  write_toolchain toolchain.cmake
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  cmake --build build -j"$JOBS"
  cmake --install build
}

b_libjpeg() {
  write_toolchain toolchain.cmake
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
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

b_minizip() {
  # The ZIP writer of zlib's contrib folder (Debian's minizip), which the packer writes
  # payloads with: three C files over the cross compiler's own zlib.
  local objs=()
  for f in zip ioapi iowin32; do
    $CC_W -O2 -DNOCRYPT -c "$f.c" -o "$f.o"; objs+=("$f.o")
  done
  $HOST-ar rcs "$PREFIX/lib/libminizip.a" "${objs[@]}"
  mkdir -p "$PREFIX/include/minizip"
  cp zip.h ioapi.h iowin32.h "$PREFIX/include/minizip/"
}

# no-module: the legacy provider is built into libcrypto, so that the security library's
# legacy ciphers (blowfish, CAST, DES, RC2, RC4, SEED, ...) run without a module file.
b_openssl() {
  ./Configure mingw --cross-compile-prefix=$HOST- no-tests no-shared no-module \
    --prefix="$PREFIX" --libdir=lib CC=gcc-posix CXX=g++-posix
  make -j"$JOBS" build_libs
  make install_dev
}

b_pixman() {
  ./configure --host=$HOST CC=$CC_W --prefix="$PREFIX" --disable-shared --enable-static \
    --disable-gtk --disable-libpng --disable-openmp
  make -j"$JOBS" -C pixman
  make -C pixman install
  # The library's folder leaves out pixman-1.pc, which cairo's configure looks for.
  make install-pkgconfigDATA
}

# The cross compiler's zlib, or one built here when it has none.
cairo_zlib() {
  local sys="/usr/$HOST"
  if [ -f "$sys/lib/libz.a" ] && [ -f "$sys/include/zlib.h" ]; then
    ZLIB_PC="$sys/lib/pkgconfig"; ZLIB_CPPFLAGS="-I$sys/include"; ZLIB_LDFLAGS="-L$sys/lib"
    return 0
  fi
  local zsrc="$PWD/zlib-src"
  rm -rf "$zsrc"; mkdir -p "$zsrc"
  ( cd "$zsrc" && apt-get source --download-only zlib ) >/dev/null
  tar -xf "$(ls "$zsrc"/*.orig.tar.* | grep -v '\.asc$' | head -1)" -C "$zsrc"
  local top; top=$(find "$zsrc" -mindepth 1 -maxdepth 1 -type d | head -1)
  make -C "$top" -f win32/Makefile.gcc PREFIX=$HOST- CC=$CC_W libz.a
  mkdir -p "$PREFIX/lib/pkgconfig"
  cp "$top/libz.a" "$PREFIX/lib/"; cp "$top/zlib.h" "$top/zconf.h" "$PREFIX/include/"
  printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: 1\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
    "$PREFIX" > "$PREFIX/lib/pkgconfig/zlib.pc"
  ZLIB_PC="$PREFIX/lib/pkgconfig"; ZLIB_CPPFLAGS="-I$PREFIX/include"; ZLIB_LDFLAGS="-L$PREFIX/lib"
}

# The image and PDF back ends and the Win32 font face: no other surface, font or GL back
# end, no PNG (screen text comes through GDI, files through the engine's own codecs). The
# PDF printer driver writes through the PDF surface, which compresses its streams with
# zlib, and shows glyph runs in the platform's fonts through the Win32 font face (which
# needs the Win32 surface, over gdi32 and msimg32). Configured against the cache's pixman;
# the row names b_pixman among its parts so that a new pixman rebuilds cairo too.
b_cairo() {
  local pixman="$CACHE/lib/pixman-$(recipe_key b_pixman)"
  cairo_zlib
  # Its Windows fopen wrapper calls a UTF-8 converter that only the Win32 font or PDF back
  # end would declare (kept for a build without them).
  PKG_CONFIG_LIBDIR="$pixman/lib/pkgconfig:$ZLIB_PC" ./configure --host=$HOST CC=$CC_W --prefix="$PREFIX" \
    --disable-shared --enable-static --disable-gtk-doc \
    --enable-xlib=no --enable-xlib-xrender=no --enable-xcb=no --enable-xlib-xcb=no --enable-xcb-shm=no \
    --enable-qt=no --enable-quartz=no --enable-quartz-font=no --enable-quartz-image=no \
    --enable-win32=yes --enable-win32-font=yes --enable-skia=no --enable-os2=no --enable-beos=no \
    --enable-drm=no --enable-gallium=no --enable-png=no --enable-gl=no --enable-glesv2=no \
    --enable-glesv3=no --enable-cogl=no --enable-directfb=no --enable-vg=no --enable-egl=no \
    --enable-glx=no --enable-wgl=no --enable-script=no --enable-ft=no --enable-fc=no --enable-ps=no \
    --enable-pdf=yes --enable-svg=no --enable-tee=no --enable-xml=no --enable-pthread=no \
    --enable-gobject=no --enable-full-testing=no --enable-trace=no --enable-interpreter=no \
    --enable-symbol-lookup=no \
    CPPFLAGS="-DCAIRO_HAS_UTF8_TO_UTF16=1 $ZLIB_CPPFLAGS" LDFLAGS="$ZLIB_LDFLAGS" CFLAGS=-O2
  make -j"$JOBS" -C src libcairo.la
  make -C src install-libLTLIBRARIES install-cairoincludeHEADERS install-nodist_cairoincludeHEADERS
  # cairo.h includes the features header that the build generates.
  [ -f "$PREFIX/include/cairo/cairo-features.h" ] || cp src/cairo-features.h "$PREFIX/include/cairo/"
}

# Removes from ICU's prebuilt data package every item that deps/icu-data.list does not
# name, with the native build's icupkg (which refuses to drop what a kept item needs).
icu_trim_data() {
  local native=$1 dat patterns=() pattern reason item p
  dat=$(ls data/in/icudt*l.dat)
  local icupkg=(env LD_LIBRARY_PATH="$native/lib" "$native/bin/icupkg")
  while read -r pattern reason; do
    [[ -z $pattern || $pattern == \#* ]] || patterns+=("$pattern")
  done < "$DEPS/icu-data.list"
  "${icupkg[@]}" --list "$dat" > items-all.txt
  : > items-drop.txt
  declare -A used=()
  while read -r item; do
    for p in "${patterns[@]}"; do
      # Unquoted on the right: a pattern match, not a comparison.
      if [[ $item == $p ]]; then used[$p]=1; continue 2; fi
    done
    echo "$item" >> items-drop.txt
  done < items-all.txt
  for p in "${patterns[@]}"; do
    [ -n "${used[$p]:-}" ] || { echo "icu-data.list: $p names no item of $dat" >&2; return 1; }
  done
  # In place: the package's name is also the prefix of its items.
  "${icupkg[@]}" --remove items-drop.txt "$dat"
  echo "ICU data: kept $(( $(wc -l < items-all.txt) - $(wc -l < items-drop.txt) )) of $(wc -l < items-all.txt) items"
}

b_icu() {
  cd source
  local native="$PWD/build-native"
  mkdir -p "$native"
  ( cd "$native" && ../configure --disable-tests --disable-samples --disable-extras && make -j"$JOBS" )
  icu_trim_data "$native"
  mkdir -p build-w32 && cd build-w32
  ../configure --host=$HOST CC=$CC_W CXX=$CXX_W --prefix="$PREFIX" \
    --with-cross-build="$native" --enable-static --disable-shared \
    --disable-tests --disable-samples --disable-extras --disable-tools \
    CFLAGS=-O2 CXXFLAGS="-O2 -std=c++17" CPPFLAGS=-DU_STATIC_IMPLEMENTATION
  make -j"$JOBS"
  mkdir -p "$PREFIX/bin"
  make install
  # With static packaging the real data archive is installed under bin/, while lib/ gets
  # the stub data library; linking the stub leaves every data-driven service (break
  # iterators, collators, locales) failing at run time (BreakIterator.ICUDataIsLinkedIn).
  mv -f "$PREFIX/bin/libsicudt.a" "$PREFIX/lib/libsicudt.a"
}

# ---------------------------------------------------------------------------------------
# The cache.

compiler_id() { ("$CXX_W" --version | head -1; "$CC_W" -dumpfullversion) ; }

# The key of a library row's recipe.
recipe_key() {
  local part
  {
    compiler_id
    echo "$HOST $CC_W $CXX_W"
    for part in "$@"; do
      if [[ $part == @* ]]; then cat "$DEPS/${part#@}"; else declare -f "$part"; fi
    done
  } | sha1sum | cut -c1-12
}

# Runs an apt command with its output kept, showing that output when it fails.
apt_run() {
  local out rc=0; out=$(mktemp)
  DEBIAN_FRONTEND=noninteractive "$@" >"$out" 2>&1 || rc=$?
  [ $rc -eq 0 ] || { log "'$*' failed:"; cat "$out" >&2; }
  rm -f "$out"
  return $rc
}

# deb-src entries derived from this machine's own apt sources, so no host is named here.
ensure_deb_src() {
  local out=/etc/apt/sources.list.d/qk-deb-src.sources
  [ -f "$out" ] && return 0
  local src="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q '^Types:.*deb-src' "$f" && return 0
    src+=$(sed -e 's/^Types: deb$/Types: deb-src/' "$f")$'\n\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -q '^deb-src' /etc/apt/sources.list && return 0
    src+=$(grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' || true)
  fi
  [ -n "$src" ] || { log "no apt sources to derive deb-src entries from"; return 1; }
  printf '%s\n' "$src" > "$out"
  apt_run apt-get update
}

# The newest source version of a package that the package index offers.
index_version() {
  local v best=""
  for v in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}

# Downloads a source package's upstream tarball (all that the builds need) into $2 and
# unpacks it there; echoes the top folder. Records the version fetched in $2/.version.
fetch_source() {
  local pkg=$1 dest=$2 rc=0 tarball dsc
  rm -rf "$dest"; mkdir -p "$dest"
  ( cd "$dest" && apt-get source --download-only "$pkg" ) > "$dest.apt.log" 2>&1 || rc=$?
  tarball=$(ls "$dest"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
  if [ -z "$tarball" ]; then
    log "cannot download the source of $pkg:"; cat "$dest.apt.log" >&2; return 1
  fi
  # A newer Debian revision whose own files are not served yet still brings the upstream
  # tarball: the build goes on, and apt's complaint is shown.
  [ $rc -eq 0 ] || { log "apt-get source $pkg failed in part; its upstream tarball came:"; grep -E '^(E|W):' "$dest.apt.log" >&2 || true; }
  dsc=$(ls "$dest"/*.dsc 2>/dev/null | head -1 || true)
  if [ -n "$dsc" ]; then
    awk '/^Version:/{print $2; exit}' "$dsc" > "$dest/.version"
  else
    echo "$(index_version "$pkg") (its upstream tarball $(basename "$tarball"))" > "$dest/.version"
  fi
  tar -xf "$tarball" -C "$dest"
  find "$dest" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Builds one library row into its cache folder.
build_library() {
  local name=$1 pkg=$2 dir=$3 fn=$4 work="$CACHE/work/$1" top rc
  log "building $name ($pkg) for win32"
  top=$(fetch_source "$pkg" "$work")
  rm -rf "$dir"; mkdir -p "$dir/include" "$dir/lib"
  local t0=$SECONDS
  # Not inside an || list, so that errexit holds within the build function.
  set +e
  ( set -e; cd "$top"; PREFIX="$dir"; "$fn" ) > "$work.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    log "build of $name failed; see $work.log"; tail -40 "$work.log" >&2; exit 1
  fi
  cp "$work/.version" "$dir/.source-version"
  log "$name $(cat "$dir/.source-version") done in $((SECONDS - t0)) s"
  rm -rf "$work"
}

mkdir -p "$CACHE"
set_names=()
missing=()
for row in "${LIBRARIES[@]}"; do
  read -r name pkg parts <<<"$row"
  # shellcheck disable=SC2086
  dir="$CACHE/lib/$name-$(recipe_key $parts)"
  set_names+=("$name=$(basename "$dir")")
  if [ ! -f "$dir/.source-version" ]; then
    missing+=("$name $pkg $dir ${parts%% *}")
  elif [ "${QK_DEPS_UPDATE:-}" = 1 ]; then
    newest=$(index_version "$pkg")
    if [ -n "$newest" ] && dpkg --compare-versions "$newest" gt "$(cut -d' ' -f1 "$dir/.source-version")"; then
      missing+=("$name $pkg $dir ${parts%% *}")
    fi
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  mkdir -p "$CACHE/work"
  # One builder at a time per cache; a second one waits, then finds the work done.
  exec 9>"$CACHE/.lock"
  flock 9
  ensure_deb_src
  for row in "${missing[@]}"; do
    read -r name pkg dir fn <<<"$row"
    if [ -f "$dir/.source-version" ] && [ "${QK_DEPS_UPDATE:-}" != 1 ]; then continue; fi
    build_library "$name" "$pkg" "$dir" "$fn"
  done
  exec 9>&-
fi

# The prefix: made once per set of libraries, in a new folder renamed into place.
PREFIX="$CACHE/win32-$(printf '%s\n' "${set_names[@]}" | sha1sum | cut -c1-10)"
if [ ! -d "$PREFIX" ]; then
  tmp=$(mktemp -d "$CACHE/.prefix.XXXXXX")
  for entry in "${set_names[@]}"; do
    ln -s "../lib/${entry#*=}" "$tmp/${entry%%=*}"
  done
  chmod 755 "$tmp"
  mv -T "$tmp" "$PREFIX" 2>/dev/null || rm -rf "$tmp"
fi
echo "$PREFIX"
