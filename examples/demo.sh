#!/usr/bin/env bash
# The main job: makes the installer's stack with examples/installer/build.qks (run by the
# engine), packs it with the payload folder examples/payload (and the uninstaller, which the
# installer writes from its own image: the engine with the project, without the payload) into an installer executable, runs it under Wine
# with "-ui /S /D=<folder>" into a scratch folder, compares the installed tree with the
# payload and checks the uninstall key, runs the uninstaller it left there, and checks that
# nothing remains (the uninstaller's copy in the temporary folder removes the uninstaller and
# the folder) and the key is gone. Then the same with the window: the
# installer runs on the display (a private Xvfb when there is none), is driven through its
# pages with the keyboard (xdotool), installs into a folder typed on its destination page, and
# its uninstaller confirms and removes it again. One line per step; exit 0 only when all
# worked. QK_DEMO_WINDOW=0 leaves the window out.
#
# Usage: examples/demo.sh [BUILD]    (BUILD: the win32 build folder, default build/win32)
set -u
cd "$(dirname "$0")/.."
build=${1:-build/win32}
engine=$build/engine.exe
packer=$build/tools/packer/packer.exe
export QK_WINE_PREFIX=${QK_WINE_PREFIX:-$(cd "$build" && pwd)/wineprefix}
run() { bash cmake/wine-run.sh "$@"; }
# A display for the build script (a scrollbar needs a user interface) and the window: the
# desktop's, or a private Xvfb server.
xvfb_pid=
start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  command -v Xvfb >/dev/null || return 1
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number; read -r -t 10 number <"$fifo"; rm -f "$fifo"
  [ -n "$number" ] || return 1
  export DISPLAY=":$number"
  step "started a private X server (Xvfb) on $DISPLAY"
}
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlark Demo'

step() { echo "demo: $*"; }
fail() { echo "demo: FAILED: $*"; exit 1; }
for f in "$engine" "$packer"; do
  [ -f "$f" ] || { echo "demo: $f is not built (make win32)"; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qk-demo.XXXXXX")
cleanup() {
  [ -n "${window_pid:-}" ] && kill "$window_pid" 2>/dev/null
  WINEPREFIX="$QK_WINE_PREFIX" wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
installer=$scratch/installer.exe
target=$scratch/installed
stack=$scratch/Installer.qk

start_display || fail "no display, and Xvfb does not start"
step "making the installer's stack: examples/installer/build.qks creates its pages and saves them"
bash examples/installer/make_stack.sh "$build" "$stack" || fail "the build script"
step "packing the stack with the payload examples/payload"
run "$packer" --engine "$engine" --stack "$stack" --payload examples/payload \
  --uninstaller uninstall.exe --icon "${stack%.*}.ico" --output "$installer" || fail "the packer"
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
gone() { for _ in $(seq 300); do [ -e "$1" ] || return 0; sleep 0.1; done; return 1; }
gone "$target" || fail "left after uninstalling: $(cd "$target" && find . -mindepth 1 | sort | tr '\n' ' ')"
step "everything installed is gone, the uninstaller and its folder too"
run reg query "$key" >/dev/null 2>&1 && fail "the uninstall key is still there"
step "the uninstall key is gone"

[ "${QK_DEMO_WINDOW:-1}" = 0 ] && { step "done (without the window)"; exit 0; }
for tool in xdotool; do command -v $tool >/dev/null || fail "$tool is not installed (deps/install-tools.sh win32)"; done
title='Quenlark Demo Setup'
chosen=$scratch/chosen\ folder/Quenlark\ Demo
wait_window() {
  local id; id=$(timeout 120 xdotool search --sync --onlyvisible --name "^${1:-$title}\$" 2>/dev/null | head -1)
  [ -n "$id" ] || return 1
  xdotool windowfocus --sync "$id" 2>/dev/null
  # The window takes keys once its first card is drawn.
  sleep 1
  echo "$id"
}
# One key at a time, each given time to act (a check box toggles when its key is released).
keys() { for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.4; done; }
step "installing with the window on $DISPLAY"
WINEPREFIX="$QK_WINE_PREFIX" WINEARCH=win32 WINEDEBUG=-all wine "$installer" "/D=Z:$target-default" \
  >"$scratch/window.log" 2>&1 </dev/null &
window_pid=$!
window=$(wait_window) || { cat "$scratch/window.log" >&2; fail "no window titled '$title'"; }
step "the welcome page is shown; Return presses Next"
keys Return
step "the licence page: the licence has the focus; Tab to the checkbox, Space ticks it (Next is enabled), Tab Tab to Next, Return presses it"
keys Tab space Tab Tab Return
step "the destination page: the default folder is replaced by $chosen (typed)"
xdotool key --clearmodifiers --repeat $(( ${#target} + 16 )) --delay 5 BackSpace
xdotool type --delay 12 "Z:$chosen"
sleep 0.3
step "Return presses Install; the progress page shows each file"
keys Return
# Each wait polls for its state for a minute at least: a loaded machine is slow.
for _ in $(seq 600); do [ -f "$chosen/install-list.txt" ] && break; sleep 0.1; done
[ -f "$chosen/install-list.txt" ] || fail "nothing was installed into $chosen"
step "the finish page: Return presses Finish"
# Return until the program ends, for two minutes at most: a Return before the last page is
# there does nothing (the progress pages have no default button), so it is pressed again.
press_until_end() {
  for _ in $(seq 120); do
    kill -0 "$window_pid" 2>/dev/null || break
    xdotool key --clearmodifiers Return
    for _ in $(seq 10); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
  done
  kill -0 "$window_pid" 2>/dev/null && return 124
  wait "$window_pid"
}
press_until_end; rc=$?; window_pid=
[ $rc -eq 0 ] || fail "the windowed installer ended with status $rc: $(cat "$scratch/window.log")"
diff -r --exclude=uninstall.exe --exclude=install-list.txt examples/payload "$chosen" || fail "the tree installed through the window differs"
[ ! -e "$target-default" ] || fail "something went into the default folder too"
step "the tree installed through the window equals the payload"
step "uninstalling with the window: the confirmation page, Return presses Uninstall, then Close"
WINEPREFIX="$QK_WINE_PREFIX" WINEARCH=win32 WINEDEBUG=-all wine "$chosen/uninstall.exe" /U "/D=Z:$chosen" \
  >"$scratch/window.log" 2>&1 </dev/null &
window_pid=$!
window=$(wait_window "Uninstall Quenlark Demo") || fail "the uninstaller shows no window titled 'Uninstall Quenlark Demo'"
press_until_end; rc=$?; window_pid=
[ $rc -eq 0 ] || fail "the windowed uninstaller ended with status $rc: $(cat "$scratch/window.log")"
gone "$chosen" || fail "left after uninstalling through the window: $(cd "$chosen" && find . -mindepth 1 | sort | tr '\n' ' ')"
step "everything installed is gone, the uninstaller and its folder too"
step "done"
