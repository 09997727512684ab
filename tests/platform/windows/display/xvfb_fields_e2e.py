#!/usr/bin/env python3
"""Two fields of an installer's main stack typed into through the window system.

Packs an installer whose main stack makes two fields, runs it under Wine's X11 driver on a
private Xvfb server and drives it with xdotool: a click into the first field, a character
outside ASCII, Backspace, Return, Shift with the arrows, a replacing character and Control+Z,
Tab to the second field and a line there; the second field's Return makes the script write
both texts to standard output and quit. The texts are compared with what the keys make.

    xvfb_fields_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

STACK = r'''script "Installer"
on test
  set the qkStates of this stack to "%(states)s"
  set the name of this stack to "Typing Fields"
  set the rect of this stack to 100,100,420,300
  set the visible of this stack to true
  toplevel this stack
  create field "one"
  set the rect of field "one" to 20,20,300,80
  create field "two"
  set the rect of field "two" to 20,110,300,170
end test
on returnInField
  if the short name of the target is not "two" then pass returnInField
  put field "one" into t
  replace return with "|" in t
  write "one:" && t & numToChar(10) to stdout
  write "two:" && field "two" & numToChar(10) to stdout
  quit
end returnInField
on openField
  put "open" into url ("binfile:" & the qkStates of this stack & "/open-" & the short name of the target)
end openField
'''

# Run on the server: the engine in the background, then the keys. Each step waits for the
# state the one before made: a field that takes the focus leaves a file ("open-one" in the
# states folder), so the keys go only to a field that has it. A click that came before the
# window took input is made again.
DRIVER = r'''set -u
"$@" > "$QK_E2E_OUT" 2> "$QK_E2E_ERR" &
engine=$!
seen_within() { local end=$((SECONDS + $2)); until [ -e "$QK_E2E_STATES/$1" ]; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done; }
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Typing Fields" | head -1)
if [ -z "$window" ]; then echo "no window" >&2; kill $engine; exit 3; fi
end=$((SECONDS + 60))
until xdotool mousemove --window "$window" 60 40 click 1 && seen_within open-one 5; do
  if [ $SECONDS -ge $end ]; then echo "field one never took the focus" >&2; kill $engine; exit 3; fi
done
xdotool key --delay 80 a b eacute BackSpace Return c d shift+Left shift+Left x ctrl+z Tab
if ! seen_within open-two 60; then echo "field two never took the focus" >&2; kill $engine; exit 3; fi
xdotool key --delay 80 udiaeresis n Return
end=$((SECONDS + 60))
while kill -0 $engine 2>/dev/null; do
  if [ $SECONDS -ge $end ]; then echo "the engine did not quit" >&2; kill $engine; exit 4; fi
  sleep 0.1
done
wait $engine
'''

EXPECTED = "one: ab|cd\ntwo: \u00fcn"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if shutil.which("xdotool") is None or shutil.which("xvfb-run") is None:
        print("needs xdotool and xvfb-run")
        return 77
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "payload"))
    states = os.path.join(work, "states")
    os.makedirs(states)
    emulator = os.path.abspath(args.emulator)
    stack = os.path.join(work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(STACK % {"states": "Z:" + states})
    startup = os.path.join(work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(work, "fields.exe")
    pack = subprocess.run([emulator, os.path.abspath(args.packer), "--engine", os.path.abspath(args.engine),
                           "--stack", stack, "--startup", startup, "--payload", os.path.join(work, "payload"),
                           "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          cwd=work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        print(f"the packer failed with status {pack.returncode}")
        return 1
    driver = os.path.join(work, "driver.sh")
    with open(driver, "w", encoding="ascii", newline="\n") as f:
        f.write(DRIVER)
    out, err = os.path.join(work, "stdout.txt"), os.path.join(work, "stderr.txt")
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix), QK_E2E_OUT=out, QK_E2E_ERR=err,
                       QK_E2E_STATES=states)
    environment.pop("QK_WINE_GRAPHICS", None)
    try:
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "bash", driver, "bash", emulator,
                              installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=200, cwd=work,
                             env=environment)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix)),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="cp1252", errors="replace") as f:
        got = f.read().replace("\r\n", "\n").rstrip("\n")
    if run.returncode != 0 or got != EXPECTED:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        print(f"status {run.returncode}")
        print("--- stdout: expected")
        print(EXPECTED)
        print("--- stdout: got")
        print(got)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
