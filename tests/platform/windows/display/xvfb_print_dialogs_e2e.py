#!/usr/bin/env python3
"""The system's print and page-setup dialogs answering a script, driven on a real screen.

Packs an installer whose main stack sets "systemprintselector" and asks for the printer and
the page setup, runs it under Wine's X11 driver on a private Xvfb server in a prefix that
holds the test printer (qk_test_printer adds it there first) and answers each dialog with
dialog_driver.py. The dialogs open with the focus on their first control (the printer's or
the paper's list), so typed keys would land there: the driver moves the focus to the box
through the label's accelerator, which selects the box's text, types the new value over it
and presses Return (OK) or Escape (Cancel). The script writes what the properties read and
the result after each dialog; a cancelled dialog keeps what was typed in it out of them.

    xvfb_print_dialogs_e2e.py --engine ENGINE --packer PACKER --printer-helper QK_TEST_PRINTER
                              --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_driver import run_program_with_driver  # noqa: E402

PRINTER = "QK Test Printer"
# The result is kept before the properties are read.
REPORT_COPIES = 'write the printcopies & "|" & it & "|" & tResult & numToChar(10) to stdout'
REPORT_MARGINS = ('write the printmargins & "|" & the printpaperorientation & "|" & it & "|" & tResult'
                  ' & numToChar(10) to stdout')

# Each step: the dialog's title, the script's command and what it reports, what the driver
# does (("field", ACCELERATOR, TEXT) types TEXT over the box that the accelerator focuses;
# ("key", KEY)), and the line the script writes. The margins are in points; the page-setup
# dialog shows them in inches (the engine asks for thousandths of an inch).
# Wine titles its page-setup dialog "Setup Page".
STEPS = [
    ("Print", "answer printer", REPORT_COPIES, [("field", "alt+c", "3"), ("key", "Return")], "3||"),
    # Typed, then cancelled: the copies stay those of the dialog before.
    ("Print", "answer printer", REPORT_COPIES, [("field", "alt+c", "7"), ("key", "Escape")], "3|cancel|Cancel"),
    # The dialog opens on the copies the property holds: OK alone keeps them.
    ("Print", "set the printcopies to 4\n  answer printer", REPORT_COPIES, [("key", "Return")], "4||"),
    # Its "Landscape" takes the accelerator alt+l before the left margin's box does. It turns
    # the margins typed before it with the paper, so it comes first.
    ("Setup Page", "answer page setup", REPORT_MARGINS,
     [("key", "alt+l"), ("field", "alt+o", "2"), ("field", "alt+b", "1.5"), ("key", "Return")],
     "72,144,72,108|landscape||"),
    # It opens on the margins and the orientation the properties hold: OK alone keeps them.
    ("Setup Page", "set the printmargins to 36,54,90,18\n  answer page setup", REPORT_MARGINS,
     [("key", "Return")], "36,54,90,18|landscape||"),
    ("Setup Page", "answer page setup", REPORT_MARGINS,
     [("field", "alt+r", "3"), ("key", "alt+p"), ("key", "Escape")], "36,54,90,18|landscape|cancel|Cancel"),
]


def stack_script():
    lines = ['script "Installer"', "on test",
             "  set the systemprintselector to true",
             '  set the name of this stack to "Dialog Owner"',
             "  set the rect of this stack to 100,100,500,400", "  set the visible of this stack to true",
             "  put the availableprinters into tList",
             # The dialogs start on the printer the script chose.
             '  if "%s" is among the lines of tList then set the printername to "%s"' % (PRINTER, PRINTER),
             '  write "printer:" && the printername & numToChar(10) to stdout',
             "  set the printmargins to 72,72,72,72",
             "  set the printcopies to 1"]
    for _title, command, report, _actions, _expected in STEPS:
        lines.append("  " + command)
        lines.append("  put the result into tResult")
        lines.append("  " + report)
    lines += ["  quit", "end test"]
    return "\n".join(lines) + "\n"


def drive(driver):
    for title, command, _report, actions, _expected in STEPS:
        print("dialog %r for %r" % (title, command), flush=True)
        window = driver.find(title)
        for action in actions:
            if action[0] == "field":
                driver.replace_field(window, action[1], action[2])
            else:
                driver.key(window, action[1])
        driver.wait_gone(window)


def inside(args):
    """On the Xvfb server: the printer added, the engine in the background, the driver
    answering its dialogs."""
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix))
    environment.pop("QK_WINE_GRAPHICS", None)
    added = subprocess.run(["bash", os.path.abspath(args.emulator), os.path.abspath(args.printer_helper)],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment, timeout=240)
    if added.returncode != 0:
        sys.stdout.write(added.stdout.decode("utf-8", "replace"))
        print("the test printer was not added to the prefix")
        return 5
    return run_program_with_driver(args.emulator, args.installer, args.work, environment, drive)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine")
    parser.add_argument("--packer")
    parser.add_argument("--printer-helper", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--installer")
    args = parser.parse_args()
    if args.inside:
        return inside(args)
    if shutil.which("xdotool") is None or shutil.which("xvfb-run") is None:
        print("needs xdotool and xvfb-run")
        return 77
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "payload"))
    emulator = os.path.abspath(args.emulator)
    prefix = os.path.abspath(args.prefix)
    stack = os.path.join(work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(stack_script())
    startup = os.path.join(work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(work, "print-dialogs.exe")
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
                              "--printer-helper", os.path.abspath(args.printer_helper),
                              "--work", work, "--installer", installer],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=280, cwd=work)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "stdout.txt"), encoding="cp1252", errors="replace") as f:
        got = "\n".join(line for line in f.read().replace("\r\n", "\n").split("\n")
                        if not line.startswith("wine: ")).rstrip("\n")
    expected = "\n".join(["printer: " + PRINTER] + [e for _t, _c, _r, _a, e in STEPS])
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
