#!/usr/bin/env bash
# The main job: packs examples/installer with the payload folder examples/payload (and the
# uninstaller, the engine with the project and without the payload) into an installer
# executable, runs it under Wine with "-ui /S /D=<folder>" into a scratch folder, compares
# the installed tree with the payload and checks the uninstall key, runs the uninstaller it
# left there, and checks that only the uninstaller remains and the key is gone. One line per
# step; exit 0 only when all worked.
#
# Usage: examples/demo.sh [BUILD]    (BUILD: the win32 build folder, default build/win32)
set -u
cd "$(dirname "$0")/.."
build=${1:-build/win32}
engine=$build/engine.exe
packer=$build/tools/packer/packer.exe
export QK_WINE_PREFIX=${QK_WINE_PREFIX:-$(cd "$build" && pwd)/wineprefix}
run() { bash cmake/wine-run.sh "$@"; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlark Demo'

step() { echo "demo: $*"; }
fail() { echo "demo: FAILED: $*"; exit 1; }
for f in "$engine" "$packer"; do
  [ -f "$f" ] || { echo "demo: $f is not built (make win32)"; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qk-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
installer=$scratch/installer.exe
target=$scratch/installed

step "packing examples/installer/Installer.qks with the payload examples/payload"
run "$packer" --engine "$engine" --stack examples/installer/Installer.qks --payload examples/payload \
  --uninstaller uninstall.exe --output "$installer" || fail "the packer"
step "installing silently into $target"
run "$installer" -ui /S "/D=Z:$target" || fail "the installer ended with status $?"
step "comparing the installed tree with the payload"
diff -r --exclude=uninstall.exe --exclude=install-list.txt examples/payload "$target" || fail "the installed tree differs"
[ -f "$target/uninstall.exe" ] || fail "no uninstaller was installed"
[ "$(stat -c %s "$target/uninstall.exe")" -lt "$(stat -c %s "$installer")" ] || fail "the uninstaller is no smaller than the installer"
step "the installed tree equals the payload ($(find "$target" -type f | wc -l) files with the uninstaller)"
uninstall_string=$(run reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
case $uninstall_string in
  '"'*'uninstall.exe" /U "/D='*'"') step "the uninstall key names the uninstaller: $uninstall_string" ;;
  *) fail "no uninstall key" ;;
esac
step "uninstalling"
run "$target/uninstall.exe" -ui /U "/D=Z:$target" || fail "the uninstaller ended with status $?"
left=$(cd "$target" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./uninstall.exe " ] || fail "left after uninstalling: $left"
step "everything installed is gone but the uninstaller itself, which cannot delete its running file"
run reg query "$key" >/dev/null 2>&1 && fail "the uninstall key is still there"
step "the uninstall key is gone"
step "done"
