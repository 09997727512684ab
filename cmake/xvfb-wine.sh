#!/usr/bin/env bash
# Runs a Windows program under Wine's X11 driver on a private Xvfb server of a fixed size,
# in the prefix QK_WINE_PREFIX (made on first use, under the server). Wine's processes of
# the prefix end with the server, so the next run starts them on its own server.
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${QK_WINE_PREFIX:?the X11 prefix is needed}"
unset QK_WINE_GRAPHICS
xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/wine-run.sh" "$@"
rc=$?
WINEPREFIX="$QK_WINE_PREFIX" wineserver -k >/dev/null 2>&1
exit $rc
