#!/usr/bin/env bash
# Installs the system packages that the named targets need, only those missing; with
# nothing missing it touches neither apt nor its configuration.
#
# Usage: deps/install-tools.sh host|win32|fuzz|bench...
set -euo pipefail

# What every build needs: the build tools, GoogleTest's sources (built per target) and the
# real peers that the tests run (pyftpdlib: the FTP server of the URL library's cases).
common=(cmake ninja-build make pkg-config googletest
        zip unzip python3 gzip coreutils openssl netcat-openbsd pcregrep unrtf python3-pyftpdlib)
# The host's libraries (Debian's -dev packages), which the fuzz and bench builds link too.
host_libs=(libicu-dev zlib1g-dev libminizip-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libgif-dev libpcre3-dev libssl-dev
           libcairo2-dev libpixman-1-dev)
# numpy: the models that the graphics tests compare pixels against; PIL and ImageMagick
# write the image format tests' files, some with colord's ICC profiles; pandoc reads the
# fields' RTF exports back beside unrtf; sox writes the audio clip tests' sound files;
# macutils checks the older stack format's transfer wrappings that its generator writes;
# poppler-utils read back the PDF printer's files; ghostscript renders the PostScript that
# Wine's printer driver writes.
host=(g++ libgtest-dev libgmock-dev python3-numpy python3-pil imagemagick colord-data pandoc sox poppler-utils ghostscript macutils
      "${host_libs[@]}")
# The product: the cross compiler, what deps/build-deps.sh builds with (a native g++ for
# ICU's tools, nasm for libjpeg-turbo's SIMD, dpkg-dev for source packages) and Wine.
# Installed without recommends, Wine comes without its own faces: fonts-wine (Tahoma, the
# raster and symbol faces) and fonts-liberation (metric twins of Arial, Times New Roman and
# Courier New) are named so GDI realises the faces the engine asks for. fonttools makes the
# test font; xdotool, xwd, xwininfo and ImageMagick drive and read windows under Xvfb (openbox
# manages them, so that wmctrl can close one as its close box does); xclip reads and sets the
# X clipboard that Wine's clipboard meets; nsis (makensis)
# builds the installers the install benchmarks compare against; pefile reads back the
# resources the packer writes. PIL's ImageCms (LittleCMS)
# with colord's and Ghostscript's ICC profiles is the oracle of the colour transforms.
win32=(g++ g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
       libz-mingw-w64-dev nasm dpkg-dev wine wine32:i386 xvfb xauth
       fonts-wine fonts-liberation python3-fonttools xdotool x11-apps x11-utils imagemagick nsis
       openbox wmctrl xclip python3-pefile
       python3-numpy python3-pil colord-data libgs-common)
fuzz=(clang libclang-rt-14-dev "${host_libs[@]}")
bench=(g++ libbenchmark-dev tcl8.6 lua5.4 "${host_libs[@]}")

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Runs an apt command with its output kept; on failure the output is shown and the run
# stops, so the reason is never lost.
apt_run() {
  local out; out=$(mktemp)
  if ! DEBIAN_FRONTEND=noninteractive "$@" >"$out" 2>&1; then
    echo "deps: '$*' failed:" >&2
    cat "$out" >&2
    rm -f "$out"
    exit 1
  fi
  rm -f "$out"
}

[ $# -gt 0 ] || { echo "usage: $0 host|win32|fuzz|bench..." >&2; exit 2; }
wanted=("${common[@]}")
for target in "$@"; do
  case $target in
    host) wanted+=("${host[@]}") ;;
    win32) wanted+=("${win32[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    *) echo "deps: unknown target $target" >&2; exit 2 ;;
  esac
done

need=()
for p in "${wanted[@]}"; do
  have "$p" || [[ " ${need[*]} " == *" $p "* ]] || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "deps: installing ${need[*]}"
  if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt_run apt-get update
  apt_run apt-get install -y --no-install-recommends "${need[@]}"
fi
echo "deps: tools ready for $*"
