#!/usr/bin/env python3
"""The system's file, folder and colour dialogs answering a script, driven on a real screen.

Packs an installer whose main stack asks for files, folders and colours through the system's
dialogs (the system selectors on), runs it under Wine's X11 driver on a private Xvfb server
and answers each dialog with dialog_driver.py: it finds the dialog by its title (the
prompt), types into the file name box, presses Return or Escape, and the script writes "it"
and the result of each to standard output. A prefix set to Windows XP (--winxp) gets the
classic dialogs and the folder browser from the same script; the item dialogs otherwise.

    xvfb_dialogs_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR [--winxp]
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_driver import run_program_with_driver  # noqa: E402

# Each step: the title the driver waits for, the script's command, what the driver does
# (typed texts and keys, in order; ("then", TITLE, KEYS) answers a second window such as the
# overwrite prompt), the line the script writes (it, "|", the result), and optionally what
# differs for the classic generation (title, command, actions).
STEPS_BOTH = [
    ("Open One", 'answer file "Open One" with "$D/"', [("type", "a.txt"), ("key", "Return")], "$D/a.txt|"),
    ("Open Two", 'answer files "Open Two" with "$D/"', [("type", '"a.txt" "b.txt"'), ("key", "Return")],
     "$D/a.txt;$D/b.txt|"),
    ("Save New", 'ask file "Save New" with "$D/new.txt"', [("key", "Return")], "$D/new.txt|"),
    ("Save Over", 'ask file "Save Over" with "$D/"', [("type", "a.txt"), ("key", "Return"),
                                                       ("then", "Save Over", "alt+y")], "$D/a.txt|"),
    ("Typed", 'answer file "Typed" with "$D/" with type "Text|txt" or "Data|dat"',
     [("type", "a.txt"), ("key", "Return")], "$D/a.txt|Text"),
    ("Filtered", 'answer file "Filtered" with "$D/" with filter "Text,*.txt"',
     [("type", "b.txt"), ("key", "Return")], "$D/b.txt|"),
    ("Cancel Me", 'answer file "Cancel Me" with "$D/"', [("key", "Escape")], "|Cancel"),
    # The item dialog picks the folder typed into its name box; the folder browser (titled
    # by the system, the prompt inside) picks the folder it starts on.
    ("Pick Folder", 'answer folder "Pick Folder" with "$D"', [("type", "sub"), ("key", "Return")], "$D/sub|",
     ("Browse for Folder", 'answer folder "Pick Folder" with "$D/sub"', [("key", "Return")])),
    ("Color", 'answer color with "10,20,30"', [("key", "Return")], "10,20,30|"),
    ("Color", 'answer color with "10,20,30"', [("key", "Escape")], "|Cancel"),
]


def steps(winxp):
    made = []
    for step in STEPS_BOTH:
        title, command, actions, expected = step[:4]
        if winxp and len(step) > 4:
            title, command, actions = step[4]
        made.append((title, command, actions, expected))
    return made


STEPS = []


def stack_script(folder):
    lines = ['script "Installer"', "on test",
             "  set the systemFileSelector to true", "  set the systemColorSelector to true",
             '  set the colorDialogColors to "1,2,3" & return & "200,100,50"',
             '  set the name of this stack to "Dialog Owner"',
             "  set the rect of this stack to 100,100,500,400", "  set the visible of this stack to true"]
    for _title, command, _actions, _expected in STEPS:
        lines.append("  " + command.replace("$D", folder))
        lines.append("  put the result into tResult")
        lines.append("  put it into tIt")
        lines.append('  replace return with ";" in tIt')
        lines.append('  write tIt & "|" & tResult & numToChar(10) to stdout')
    lines.append('  write "colours:" && line 1 to 2 of the colorDialogColors & numToChar(10) to stdout')
    lines += ["  quit", "end test",
              "on mouseUp", '  write "mouseUp reached the stack" & numToChar(10) to stdout', "end mouseUp"]
    return "\n".join(lines) + "\n"


def drive(driver):
    for title, _command, actions, _expected in STEPS:
        print("dialog %r" % title, flush=True)
        window = driver.find(title)
        for action in actions:
            if action[0] == "type":
                driver.type_text(window, action[1])
            elif action[0] == "key":
                driver.key(window, action[1])
            else:
                prompt = driver.find(action[1], other_than=window)
                driver.key(prompt, action[2])
                driver.wait_gone(prompt)
        driver.wait_gone(window)


def inside(args):
    """On the Xvfb server: the engine in the background, the driver answering its dialogs."""
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix))
    environment.pop("QK_WINE_GRAPHICS", None)
    return run_program_with_driver(args.emulator, args.installer, args.work, environment, drive)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine")
    parser.add_argument("--packer")
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--winxp", action="store_true")
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--installer")
    args = parser.parse_args()
    STEPS[:] = steps(args.winxp)
    if args.inside:
        return inside(args)
    if shutil.which("xdotool") is None or shutil.which("xvfb-run") is None:
        print("needs xdotool and xvfb-run")
        return 77
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    emulator = os.path.abspath(args.emulator)
    prefix = os.path.abspath(args.prefix)
    if args.winxp:
        # The prefix of its own reports Windows XP (5.1), so the classic dialogs show.
        made = subprocess.run(["bash", emulator, "winecfg", "-v", "winxp"], env=dict(os.environ, QK_WINE_PREFIX=prefix),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        if made.returncode != 0:
            sys.stdout.write(made.stdout.decode("utf-8", "replace"))
            print("winecfg -v winxp failed")
            return 1
    # The files come after the prefix: the emulator's script makes a prefix that is not ready
    # anew, emptying its folder, so files put on its C: drive before would be gone.
    # Wine's folder browser selects a folder on a Unix drive (Z:) only down to the drive, so
    # the classic run keeps its files on the prefix's own C: drive.
    files = os.path.join(prefix, "drive_c", "qk-dialogs", "files") if args.winxp else os.path.join(work, "files")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(os.path.join(files, "sub"))
    os.makedirs(os.path.join(work, "payload"))
    for name in ("a.txt", "b.txt"):
        with open(os.path.join(files, name), "w") as f:
            f.write(name)
    folder = "C:/qk-dialogs/files" if args.winxp else "Z:" + files
    stack = os.path.join(work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(stack_script(folder))
    startup = os.path.join(work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(work, "dialogs.exe")
    pack = subprocess.run([emulator, os.path.abspath(args.packer), "--engine", os.path.abspath(args.engine),
                           "--stack", stack, "--startup", startup, "--payload", os.path.join(work, "payload"),
                           "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          cwd=work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        print(f"the packer failed with status {pack.returncode}")
        return 1
    try:
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable,
                              os.path.abspath(__file__), "--inside", "--emulator", emulator, "--prefix", prefix,
                              "--work", work, "--installer", installer] + (["--winxp"] if args.winxp else []),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=280, cwd=work)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The emulator's script gives Wine's own complaints on the same stream ("wine: ...").
    with open(os.path.join(work, "stdout.txt"), encoding="cp1252", errors="replace") as f:
        got = "\n".join(line for line in f.read().replace("\r\n", "\n").split("\n")
                        if not line.startswith("wine: ")).rstrip("\n")
    expected = "\n".join(e.replace("$D", folder) for _t, _c, _a, e in STEPS)
    expected += "\ncolours: 1,2,3\n200,100,50"
    if run.returncode != 0 or got != expected:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        print(f"status {run.returncode}")
        print("--- stdout: expected")
        print(expected)
        print("--- stdout: got")
        print(got)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
