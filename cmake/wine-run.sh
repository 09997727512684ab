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
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.qk-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
    touch "$WINEPREFIX/.qk-ready"
  fi
  # The server and the services that the first program of a session starts outlive it and
  # keep the output it was given open, so that whoever reads that output (CTest) waits for
  # them to exit. Started here, with nothing open, they cost the programs nothing.
  # (Nor may they hold this lock.)
  if wineserver </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$prog" "$@"
