#!/usr/bin/env python3
"""Runs one script-level case through the runner and compares its reports.

A case file holds sections, each opened by a line "--- NAME"; lines before the first one
are comments:

    --- script              the script of the fresh stack
    --- message             the message sent: its name on the first line (default "test"),
                            then one parameter per line
    --- options             runner options, one per line (explicit-variables, secure-mode,
                            system-services: real files and processes, Windows only;
                            the case is skipped elsewhere)
    --- stack NAME          the script of a further stack of that name (a dialog stack);
                            any number of them
    --- stdout              what the script wrote to standard output
    --- result              the text of "the result" afterwards
    --- execution errors    the text of the execution error list
    --- parse errors        the text of the parse error list
    --- stderr              the engine's standard-error lines; <engine> stands for the
                            engine's path

An expected section that is absent is expected empty. Texts are compared without their
trailing line ends, and line ends as line feeds.
"""

import argparse
import os
import shutil
import subprocess
import sys

REPORTS = {
    "stdout": "stdout",
    "result": "result",
    "execution errors": "execution-errors",
    "parse errors": "parse-errors",
    "stderr": "stderr",
}
SKIPPED = 77  # the runner could not give the case what it needs here
SECTIONS = {"script", "message", "options"} | set(REPORTS)


def read_case(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("--- "):
                current = line[4:].strip()
                if current not in SECTIONS and not current.startswith("stack "):
                    sys.exit(f"{path}: unknown section '{current}'")
                if current in sections:
                    sys.exit(f"{path}: section '{current}' twice")
                sections[current] = []
            elif current is not None:
                sections[current].append(line)
    if "script" not in sections:
        sys.exit(f"{path}: no script")
    return {name: "\n".join(lines) for name, lines in sections.items()}


def normal(text):
    return text.replace("\r\n", "\n").rstrip("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("case")
    args = parser.parse_args()

    # The runner runs in the case's folder: paths given relative to here are made absolute.
    args.runner = os.path.abspath(args.runner)
    if args.emulator and os.path.exists(args.emulator):
        args.emulator = os.path.abspath(args.emulator)
    case = read_case(args.case)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    script = os.path.join(args.work, "script")
    with open(script, "w", encoding="utf-8", newline="\n") as f:
        f.write(case["script"].rstrip("\n") + "\n")

    message = case.get("message", "").rstrip("\n").split("\n")
    command = [args.emulator] if args.emulator else []
    command += [args.runner, "--out", args.work, "--message", message[0].strip() or "test"]
    stacks = [name for name in case if name.startswith("stack ")]
    for number, section in enumerate(stacks):
        path = os.path.join(args.work, f"stack{number}")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(case[section].rstrip("\n") + "\n")
        command += ["--stack", section[6:].strip(), path]
    for option in case.get("options", "").split("\n"):
        if option.strip():
            command.append("--" + option.strip())
    command.append(script)
    command += message[1:]

    # The script's relative paths land in the case's own folder.
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=100, cwd=args.work)
    if run.returncode == SKIPPED:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        sys.exit(SKIPPED)
    if run.returncode not in (0, 1):
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        sys.exit(f"the runner failed with status {run.returncode}")

    def report(name):
        with open(os.path.join(args.work, name), encoding="utf-8") as f:
            return f.read()

    engine = report("engine-path")
    failed = False
    for section, name in REPORTS.items():
        actual = normal(report(name))
        if engine:
            actual = actual.replace(engine, "<engine>")
        expected = normal(case.get(section, ""))
        if actual != expected:
            failed = True
            print(f"--- {section}: expected")
            print(expected)
            print(f"--- {section}: got")
            print(actual)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
