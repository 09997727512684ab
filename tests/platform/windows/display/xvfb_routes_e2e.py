#!/usr/bin/env python3
"""What the window procedure sends to the default stack's card, through the engine itself.

Packs an installer whose main stack opens a window, runs it under Wine's X11 driver on a
private Xvfb server and drives it with xdotool:
- the keyboard focus moves to another X client's window and back: the card hears
  "suspend" and then "resume";
- Control-period while a handler waits with messages: with the stack's cantAbort true the
  handler goes on (a later key ends its loop and it writes "survived"); with cantAbort
  false the same keys abort it.
Every step waits for the line it expects in the script's log (a file closed after each
line: the engine's standard output reaches a file only as the engine ends), with a deadline.

    xvfb_routes_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

STACK = r'''script "Installer"
on test
  set the name of this stack to "Routes Probe"
  set the rect of this stack to 100,100,420,300
  set the visible of this stack to true
  toplevel this stack
  out "ready"
end test
on suspend
  out "suspend"
end suspend
on resume
  out "resume"
end resume
on keyDown k
  global gGo
  if k is "1" then
    set the cantAbort of this stack to true
    spin 1
  else if k is "2" then
    set the cantAbort of this stack to false
    spin 2
  else if k is "k" then
    put true into gGo
    out "k seen"
  else if k is "q" then
    out "done"
    quit
  end if
end keyDown
on spin n
  global gGo
  put false into gGo
  out "spinning" && n
  repeat until gGo
    wait 20 milliseconds with messages
  end repeat
  out "survived" && n
end spin
on out t
  open file "routes.log" for append
  write t & numToChar(10) to file "routes.log"
  close file "routes.log"
end out
'''

DEADLINE = 60.0


class Failure(Exception):
    pass


def lines_of(path):
    try:
        with open(path, encoding="cp1252", errors="replace") as f:
            return [l for l in f.read().replace("\r\n", "\n").split("\n") if l]
    except FileNotFoundError:
        return []


def wait_for(path, expected, engine, start=0):
    """Waits until the output from line start on holds the expected line; its index."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        lines = lines_of(path)
        if expected in lines[start:]:
            return lines.index(expected, start)
        if engine.poll() is not None:
            break
        time.sleep(0.05)
    raise Failure(f"no line '{expected}' after line {start}: {lines_of(path)}")


def xdotool(*words, deadline=DEADLINE):
    run = subprocess.run(["xdotool", *words], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=deadline)
    if run.returncode != 0:
        raise Failure(f"xdotool {' '.join(words)}: {run.stdout.decode('utf-8', 'replace')}")
    return run.stdout.decode("ascii", "replace").split()


def drive(args):
    """Runs on the Xvfb server: the engine, then the steps."""
    out = os.path.join(args.work, "routes.log")
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix))
    environment.pop("QK_WINE_GRAPHICS", None)
    with open(os.path.join(args.work, "stdout.txt"), "wb") as o, open(os.path.join(args.work, "stderr.txt"), "wb") as e:
        engine = subprocess.Popen(["bash", args.emulator, args.installer], stdout=o, stderr=e, cwd=args.work,
                                  env=environment)
    other = None
    try:
        # The first run in a fresh prefix makes the prefix before the engine starts.
        window = xdotool("search", "--sync", "--name", "Routes Probe", deadline=3 * DEADLINE)[0]
        at = wait_for(out, "ready", engine)
        other = subprocess.Popen(["xmessage", "-name", "qk-other", "-geometry", "+600+500", "other"])
        other_window = xdotool("search", "--sync", "--classname", "qk-other")[0]
        # Without a window manager Wine activates on a click into a window that has the X
        # focus, and deactivates when the focus goes to another client.
        xdotool("windowfocus", "--sync", window)
        xdotool("windowfocus", "--sync", other_window)
        at = wait_for(out, "suspend", engine, at + 1)
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "--window", window, "60", "40", "click", "1")
        at = wait_for(out, "resume", engine, at + 1)
        for phase in ("1", "2"):
            xdotool("key", phase)
            at = wait_for(out, f"spinning {phase}", engine, at + 1)
            xdotool("key", "ctrl+period", "k")
            at = wait_for(out, "k seen", engine, at + 1)
            # The next key must not reach the spin still running inside its wait: it would
            # start the next spin inside this one.
            if phase == "1":
                at = wait_for(out, "survived 1", engine, at + 1)
        xdotool("key", "q")
        wait_for(out, "done", engine, at + 1)
        engine.wait(timeout=DEADLINE)
    finally:
        if engine.poll() is None:
            engine.kill()
        if other is not None:
            other.kill()
    # Activation may also be heard while the window first opens; the waits above fixed the
    # order of the driven focus changes, and the other steps follow in this order.
    lines = lines_of(out)
    steps = [l for l in lines[lines.index("ready"):] if l not in ("suspend", "resume")]
    if steps != ["ready", "spinning 1", "k seen", "survived 1", "spinning 2", "k seen", "done"]:
        raise Failure(f"steps: {lines}")
    if engine.returncode != 0:
        raise Failure(f"the engine ended with status {engine.returncode}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine")
    parser.add_argument("--packer")
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--installer", help="(on the server) the packed installer to drive")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    args.emulator = os.path.abspath(args.emulator)
    if args.installer is not None:
        try:
            drive(args)
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(failure)
            return 1
        return 0
    if any(shutil.which(tool) is None for tool in ("xdotool", "xvfb-run", "xmessage")):
        print("needs xdotool, xvfb-run and xmessage")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "payload"))
    stack = os.path.join(args.work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(STACK)
    startup = os.path.join(args.work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(args.work, "routes.exe")
    pack = subprocess.run([args.emulator, os.path.abspath(args.packer), "--engine", os.path.abspath(args.engine),
                           "--stack", stack, "--startup", startup, "--payload", os.path.join(args.work, "payload"),
                           "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          cwd=args.work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        print(f"the packer failed with status {pack.returncode}")
        return 1
    try:
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable, os.path.abspath(__file__),
                              "--emulator", args.emulator, "--prefix", args.prefix, "--work", args.work,
                              "--installer", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=280, cwd=args.work)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix)),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if run.returncode != 0:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        print(f"status {run.returncode}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
