#!/usr/bin/env bash
# Makes the demo installer's main stack file: packs build.qks as a program of its own and runs
# it (with a user interface, under Wine) on Installer.qks, the payload's licence and the
# pages' pictures; beside the stack, the product's icon (OUTPUT with the extension .ico), which
# the packer's --icon gives the installer. make_icon.py draws the icon and the pictures.
#
# Usage: examples/installer/make_stack.sh BUILD OUTPUT [LICENCE]
#   BUILD: the win32 build folder; OUTPUT: the stack file to write; LICENCE: the licence text
#   (default examples/payload/licence.txt). Runs in the prefix QK_WINE_PREFIX (when none is
#   named, a prefix of its own beside the build, BUILD/wineprefix-x11, made on first use and
#   reused) on the display DISPLAY (a private Xvfb when none is set).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
[ $# -ge 2 ] || { echo "usage: $0 BUILD OUTPUT [LICENCE]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
output=$2
# A window needs Wine's X11 driver: a prefix made for its null driver would not do.
export QK_WINE_PREFIX=${QK_WINE_PREFIX:-$build/wineprefix-x11}
licence=${3:-$root/examples/payload/licence.txt}
work=$(mktemp -d "${TMPDIR:-/tmp}/qk-stack.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/pictures"
python3 "$here/make_icon.py" "${output%.*}.ico" "$work/pictures" || { echo "make_stack: drawing the pictures failed" >&2; exit 1; }
winpath() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bash "$root/cmake/wine-run.sh" "$build/tools/packer/packer.exe" --engine "$build/engine.exe" \
  --stack "$here/build.qks" --payload "$work/empty" --output "$work/build.exe" >"$work/pack.log" 2>&1 \
  || { cat "$work/pack.log" >&2; echo "make_stack: packing the build script failed" >&2; exit 1; }
: >"$output"
args=("$work/build.exe" "$(winpath "$here/Installer.qks")" "$(winpath "$licence")" "$(winpath "$output")"
      "$(winpath "$work/pictures")")
rm -f "$output"
if [ -n "${DISPLAY:-}" ]; then
  bash "$root/cmake/wine-run.sh" "${args[@]}"
else
  bash "$root/cmake/xvfb-wine.sh" "${args[@]}"
fi
rc=$?
[ $rc -eq 0 ] && [ -s "$output" ] || { echo "make_stack: the build script ended with status $rc" >&2; exit 1; }
