#!/usr/bin/env python3
"""A player and a video clip playing a real movie through the media-control device.

Writes a ten-frame uncompressed AVI (32 x 24, 10 frames a second, no sound track) with
write_avi.py, packs an installer whose main stack plays it, and runs it under Wine's X11
driver on a private Xvfb server (the device needs a real window). The script reports the
player's size and duration, plays, pauses, seeks and steps it, waits for "playStopped" at the
end, plays the same bytes as a video clip through a temporary player whose file is gone
afterwards, and plays a file that is not a movie; then it quits. Every wait in the script has
a deadline.

    xvfb_player_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

STACK = r'''script "Installer"
on out pText
  write pText & numToChar(10) to stdout
end out
on test
  global gStopped
  set the name of this stack to "Player Movie"
  set the rect of this stack to 100,100,420,340
  set the visible of this stack to true
  toplevel this stack
  create player "P"
  set the showBorder of player "P" to false
  set the rect of player "P" to 20,20,148,148
  set the fileName of player "P" to $QK_MOVIE
  out "open:" & the result & ":" & the formattedWidth of player "P" & "x" & the formattedHeight of player "P" & ":" & the duration of player "P" & ":" & the timeScale of player "P"
  out "rect:" & the rect of player "P"
  out "paused:" & the paused of player "P"
  start player "P"
  out "playing:" & the paused of player "P"
  set the paused of player "P" to true
  out "pause:" & the paused of player "P"
  set the currentTime of player "P" to 500
  out "seek:" & the currentTime of player "P"
  play step forward player "P"
  out "step:" & (the currentTime of player "P" > 500)
  put empty into gStopped
  set the currentTime of player "P" to 700
  start player "P"
  put the milliseconds into tStart
  repeat until gStopped is not empty or the milliseconds - tStart > 20000
    wait 20 milliseconds with messages
  end repeat
  out "stopped:" & gStopped & ":" & the paused of player "P"
  delete player "P"
  put the temporary into tTemp
  set the defaultFolder to tTemp
  put the number of lines of the files into tBefore
  put URL ("binfile:" & $QK_MOVIE) into tBytes
  -- a name this long is the clip's data itself
  play videoClip tBytes
  out "clip:" & the result & ":" & (the movie is not "done") & ":" & (the length of the movie = the length of tBytes)
  put the milliseconds into tStart
  repeat until the movie is "done" or the milliseconds - tStart > 20000
    wait 20 milliseconds with messages
  end repeat
  out "clipdone:" & the movie & ":" & (the number of lines of the files = tBefore)
  put $QK_MOVIE & ".txt" into tBad
  put "not a movie" into URL ("binfile:" & tBad)
  play videoClip tBad
  out "bad:" & the result & ":" & the movie
  quit
end test
on playStopped pName
  global gStopped
  put pName into gStopped
end playStopped
'''

EXPECTED = "\n".join([
    "open::32x24:1000:1000",
    "rect:68,72,100,96",  # the movie's own size around the player's centre
    "paused:true",
    "playing:false",
    "pause:true",
    "seek:500",
    "step:true",
    "stopped:P:true",
    "clip::true:true",
    "clipdone:done:true",
    "bad:could not open video player:done",
])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if shutil.which("xvfb-run") is None:
        print("needs xvfb-run")
        return 77
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "payload"))
    emulator = os.path.abspath(args.emulator)
    movie = os.path.join(work, "clip.avi")
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "write_avi.py"), movie], check=True)
    stack = os.path.join(work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(STACK)
    startup = os.path.join(work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(work, "player.exe")
    pack = subprocess.run([emulator, os.path.abspath(args.packer), "--engine", os.path.abspath(args.engine),
                           "--stack", stack, "--startup", startup, "--payload", os.path.join(work, "payload"),
                           "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          cwd=work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        print(f"the packer failed with status {pack.returncode}")
        return 1
    out, err = os.path.join(work, "stdout.txt"), os.path.join(work, "stderr.txt")
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix), QK_MOVIE="Z:" + movie)
    environment.pop("QK_WINE_GRAPHICS", None)
    try:
        with open(out, "wb") as o, open(err, "wb") as e:
            run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "bash", emulator, installer],
                                 stdout=o, stderr=e, timeout=200, cwd=work, env=environment)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix)),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="cp1252", errors="replace") as f:
        got = f.read().replace("\r\n", "\n").rstrip("\n")
    if run.returncode != 0 or got != EXPECTED:
        with open(err, encoding="utf-8", errors="replace") as f:
            sys.stdout.write(f.read()[-3000:])
        print(f"status {run.returncode}")
        print("--- stdout: expected")
        print(EXPECTED)
        print("--- stdout: got")
        print(got)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
