#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private 32-bit prefix, creating the
# prefix on first use. The build folder is found from QK_WINE_PREFIX or from the program's
# path (the prefix lives beside the build's CMakeCache.txt).
set -u
prog=$1; shift
if [ -z "${QK_WINE_PREFIX:-}" ]; then
  d=$(cd "$(dirname "$prog")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  QK_WINE_PREFIX="$d/wineprefix"
fi
export WINEPREFIX="$QK_WINE_PREFIX" WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
# No sound drivers: a machine without a sound card has no wave device (waveOutOpen fails,
# as the audio clips expect there), and the ALSA driver would write its complaints into
# the program's output.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv=}"
# The prefix's settings have a version: a prefix made by an older script is made anew.
prefix_version=3
ready() { [ "$(cat "$WINEPREFIX/.qk-ready" 2>/dev/null)" = "$prefix_version" ]; }
# Visual styles: on ("1", Wine's own light theme) unless the prefix is asked for without them
# (QK_WINE_THEME=0, in a prefix of its own: see tests/CMakeLists.txt). A process reads the
# setting when it loads the visual-styles library, so it is written before any program runs;
# it is kept apart from the version so that a prefix changes it without being made anew.
theme=${QK_WINE_THEME:-1}
case "$theme" in 0|1) ;; *) echo "wine-run.sh: QK_WINE_THEME must be 0 or 1, not '$theme'" >&2; exit 2 ;; esac
theme_ready() { [ "$(cat "$WINEPREFIX/.qk-theme" 2>/dev/null)" = "$theme" ]; }
# A setting that fails to be written leaves the prefix unmarked, so the next run makes it again.
made=1
reg() { wine reg add "$@" /f >/dev/null 2>&1 && return 0; made=0; return 1; }
if ! ready || ! theme_ready; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if ! ready; then
      rm -f "$WINEPREFIX/.qk-theme"
      if [ -e "$WINEPREFIX/.qk-ready" ] || [ -d "$WINEPREFIX/drive_c" ]; then
        wineserver -k >/dev/null 2>&1
        find "$WINEPREFIX" -mindepth 1 -delete
      fi
      wineboot -i >/dev/null 2>&1 || made=0
      # This Wine loads no faces from its own data folder: fonts-wine's faces (Tahoma, the
      # raster and symbol faces) go into the prefix's Fonts folder.
      ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
      # A prefix for programs that make windows without an X display draws with Wine's
      # null graphics driver (QK_WINE_GRAPHICS=null).
      if [ -n "${QK_WINE_GRAPHICS:-}" ]; then
        reg 'HKCU\Software\Wine\Drivers' /v Graphics /d "$QK_WINE_GRAPHICS"
      fi
      # Faces Wine lacks become real aliases of installed ones, so GetTextFaceW names the
      # face asked for: the Liberation faces are metric twins of these three, and the
      # engine's default face on this Windows version is Segoe UI.
      repl='HKCU\Software\Wine\Fonts\Replacements'
      reg "$repl" /v Arial /d "Liberation Sans"
      reg "$repl" /v "Times New Roman" /d "Liberation Serif"
      reg "$repl" /v "Courier New" /d "Liberation Mono"
      reg "$repl" /v "Segoe UI" /d Tahoma
      # Greyscale antialiasing (Wine's default, pinned): glyphs drawn into DIB sections
      # carry no colour fringes.
      reg 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2
      reg 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 1
      # A prefix at another resolution (QK_WINE_LOGPIXELS=144 for 150 %).
      if [ -n "${QK_WINE_LOGPIXELS:-}" ]; then
        reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$QK_WINE_LOGPIXELS"
      fi
      wineserver -w
      # A prefix whose making was cut short (a killed wineboot, a full disk) has no
      # system folder or lost a setting: it is not marked, and the next run starts over.
      if [ "$made" = 1 ] && [ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
        echo "$prefix_version" >"$WINEPREFIX/.qk-ready"
      else
        echo "wine-run.sh: the prefix $WINEPREFIX could not be made" >&2
      fi
    fi
    # A failed write leaves the mark unwritten: the next run tries again.
    if ready && ! theme_ready; then
      if reg 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive /d "$theme"; then
        wineserver -w
        echo "$theme" >"$WINEPREFIX/.qk-theme"
      fi
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Wine's own helper processes (conhost, services) can outlive the program and keep any pipe
# they inherited open, so CTest, reading the program's output to its end, would wait for
# them. The program writes to a file instead, which is shown once it has ended.
out=$(mktemp)
# A program whose tests need peers that only the host can run (QK_PEER_LAUNCHER names the
# launcher script) reaches them through a launcher on 127.0.0.1, started here for the run.
launcher=
if [ -n "${QK_PEER_LAUNCHER:-}" ]; then
  port_file=$(mktemp -u)
  /usr/bin/python3 "$QK_PEER_LAUNCHER" "$port_file" &
  launcher=$!
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.05; done
  export QK_PEER_PORT=$(cat "$port_file" 2>/dev/null)
  rm -f "$port_file"
fi
for attempt in 1 2 3; do
  wine "$prog" "$@" >"$out" 2>&1 </dev/null
  rc=$?
  # Now and then Wine 8 dies of a signal in its own code while a process exits (a thread's
  # teardown racing a signal), after a test program has printed its closing line; on a
  # loaded machine twice in a row has been seen. Such a run goes again, at most twice, and
  # is noted beside the prefix. (A fault in the program's own code is an exception under
  # Wine: it ends with an exit code, never with a signal.)
  if [ $attempt -lt 3 ] && [ $rc -gt 128 ] && grep -q '^\[==========\] .* ran\.' "$out"; then
    echo "$prog $*: wine died of signal $((rc - 128)) after the program ended; ran again" >>"$WINEPREFIX.reruns"
    continue
  fi
  # A test program that failed before it began any test (no test started, none failed) never
  # ran its own code: Wine could not start the process, which a loaded machine has shown.
  case " $* " in
    *" --gtest_filter="*)
      if [ $attempt -lt 3 ] && [ $rc -ne 0 ] && ! grep -q '^\[ RUN      \]' "$out" \
        && ! grep -q '^\[  FAILED  \]' "$out"; then
        echo "$prog $*: wine failed (exit $rc) before the program began a test; ran again" >>"$WINEPREFIX.reruns"
        continue
      fi
      ;;
  esac
  break
done
[ -n "$launcher" ] && kill "$launcher" 2>/dev/null
cat "$out"
rm -f "$out"
exit $rc
