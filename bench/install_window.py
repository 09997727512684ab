#!/usr/bin/env python3
"""The windowed install benchmark: the demo installer (examples/installer, its stack made by
the build script) against an NSIS 3 MUI2 installer of the same payload (a welcome page, the
licence, the folder, the files, the finish page; built with makensis here), both under the
same private Xvfb and Wine prefix, runs alternating after one untimed run of each:

- first window: process start to the window of the title "Quenlark Demo Setup" mapped
  (xdotool search --sync, the same wait for both) and painted (its pixels no longer one
  colour);
- page change: Return (Next, the default button of both welcome pages) to more than 20 rows
  of the window's pixels changing (raw screenshots polled; their cost, about 25 ms, is in
  both figures).

The medians and the ratios (demo / NSIS) are printed.

    bench/install_window.py [--runs 5] [--work build/bench-install-window] [--build build/win32]

Needs the win32 build (engine, packer, runner), makensis (Debian's nsis), Xvfb, xdotool and
ImageMagick. Not part of `make test`."""
import argparse, os, shutil, statistics, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
import window_support as ws  # noqa: E402

NSIS_SCRIPT = r'''Unicode true
!include "MUI2.nsh"
Name "Quenlark Demo"
OutFile "{out}"
InstallDir "$LOCALAPPDATA\Programs\Quenlark Demo"
RequestExecutionLevel user
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "{licence}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"
Section
  SetOutPath "$INSTDIR"
  File /r "{payload}\*"
SectionEnd
'''


def raw_shot(display, window):
    """The window's pixels as raw RGB bytes and its row length, straight from import (no
    picture file, no per-pixel work: about 25 ms a picture here)."""
    out = subprocess.run(['import', '-window', window, '-depth', '8', 'rgb:-'], capture_output=True,
                         env=dict(os.environ, DISPLAY=display)).stdout
    return out


def rows_differing(a, b, row):
    return sum(1 for i in range(0, min(len(a), len(b)), row) if a[i:i + row] != b[i:i + row])


def painted(display, window, path):
    p = raw_shot(display, window)
    return p if len(p) >= 3 and p != p[:3] * (len(p) // 3) else None


def first_window(wine, display, program, args, work):
    """Seconds from start to the window mapped and painted, and the running process."""
    started = time.perf_counter()
    proc = wine.start(program, *args, cwd=work)
    window = ws.find_window(display, ws.TITLE, timeout=60)
    if window is None:
        proc.kill()
        raise SystemExit('%s: no window' % program)
    shot = os.path.join(work, 'shot.png')
    pixels = None
    while pixels is None:
        pixels = painted(display, window, shot)
    return time.perf_counter() - started, proc, window, pixels


def page_change(display, window, before, work):
    ws.xdotool(display, 'windowfocus', '--sync', window)
    width = ws.client_size(display, window)[0]
    started = time.perf_counter()
    ws.xdotool(display, 'key', 'Return')
    while True:
        p = raw_shot(display, window)
        if rows_differing(p, before, 3 * width) > 20:
            return time.perf_counter() - started
        if time.perf_counter() - started > 30:
            raise SystemExit('the page did not change')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--work', default=os.path.join(ROOT, 'build', 'bench-install-window'))
    ap.add_argument('--build', default=os.path.join(ROOT, 'build', 'win32'))
    args = ap.parse_args()
    work, build = os.path.abspath(args.work), os.path.abspath(args.build)
    os.makedirs(work, exist_ok=True)
    payload = os.path.join(ROOT, 'examples', 'payload')
    display = ws.Display()
    wine = ws.Wine(os.path.join(work, 'wineprefix'), display.name)
    try:
        rc, out = ws.make_installer(wine, build, work, payload)
        if rc != 0:
            raise SystemExit(out)
        nsis = os.path.join(work, 'nsis.exe')
        script = os.path.join(work, 'window.nsi')
        with open(script, 'w') as f:
            f.write(NSIS_SCRIPT.format(out=nsis, licence=os.path.join(payload, 'licence.txt'), payload=payload))
        subprocess.run(['makensis', '-V2', script], check=True)
        programs = {'demo': os.path.join(work, 'setup.exe'), 'nsis': nsis}
        times = {(name, what): [] for name in programs for what in ('window', 'page')}
        for run in range(args.runs + 1):
            for name, program in (sorted(programs.items()) if run % 2 == 0 else sorted(programs.items(), reverse=True)):
                target = ws.wine_path(os.path.join(work, 'target-' + name))
                first, proc, window, pixels = first_window(wine, display.name, program, ['/D=' + target], work)
                page = page_change(display.name, window, pixels, work)
                proc.kill()
                proc.wait()
                wine.end()
                if run > 0:
                    times[(name, 'window')].append(first)
                    times[(name, 'page')].append(page)
        for what in ('window', 'page'):
            demo, other = statistics.median(times[('demo', what)]), statistics.median(times[('nsis', what)])
            print('%-6s demo %.3f s  nsis %.3f s  ratio %.2f  (medians of %d)' % (what, demo, other, demo / other,
                                                                              args.runs))
    finally:
        wine.end()
        display.close()


main()
