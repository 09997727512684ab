#!/usr/bin/env python3
"""Runs one script-level case through the runner and compares its reports.

A case file holds sections, each opened by a line "--- NAME"; lines before the first one
are comments:

    --- script              the script of the fresh stack
    --- message             the message sent: its name on the first line (default "test"),
                            then one parameter per line
    --- options             runner options, one per line (explicit-variables, secure-mode,
                            system-services: real files and processes, Windows only;
                            the case is skipped elsewhere; open-mode N: the script's
                            stack opens in window mode N before the message and closes
                            after it); or the one option
                            user-interface: the case runs only through the engine
                            executable, with a user interface (see below); and
                            no-security-library, which is not the runner's: the program
                            runs from a folder of its own without the security library
                            beside it, where alone it looks for one
    --- stack NAME          the script of a further stack of that name (a dialog stack);
                            any number of them
    --- stack-file NAME     (empty) the message goes to the fixture stack NAME that the
                            engine's saver wrote (tests/fixtures, in --fixtures DIR as
                            NAME.qk), read as the engine opens a stack file; the case's
                            script replaces the script of its current card
    --- stdout              what the script wrote to standard output
    --- result              the text of "the result" afterwards
    --- execution errors    the text of the execution error list
    --- parse errors        the text of the parse error list
    --- stderr              the engine's standard-error lines; <engine> stands for the
                            engine's path
    --- peer                a Python peer of the case's folder's peers/ (its file name,
                            then its arguments): started before the case, it listens on
                            127.0.0.1 on a port of its choosing and prints that port as its
                            first line; "$PORT" in the script, the further stacks and the
                            message stands for it; the peer is stopped after the case

A further stack's section may name a file instead of holding the script: "--- stack NAME <
FILE" reads the script from FILE, relative to the case's folder (a library that several
cases share).

An expected section that is absent is expected empty. Texts are compared without their
trailing line ends, and line ends as line feeds.

A script (the case's or a further stack's) may name the image fixtures that the build
writes (tests/images/formats/fixtures, in --image-fixtures DIR), by their path below DIR:
{{base64:png/rgba8.png}} stands for the file's bytes in base64 (one line), so that any
runner has them without reaching files; {{file:png/rgba8.png}} copies the file into the
case's folder and stands for its name there.

With --engine and --packer the case runs through the engine executable instead: the packer
makes an installer whose main stack is a script-only stack of the case's script, whose
start-up script sends the message, and whose "startUp" handler, which follows however the
message ended (an error, an exit to top), quits: the engine keeps running while its main
stack is open. The installer runs without a user interface.
Only what the engine reports is compared (standard output, and nothing on standard error),
so cases that expect a result, errors or engine lines, need runner options or further
stacks or a fixture stack, pass parameters, or handle "startUp" themselves are skipped there.
A case with the option user-interface runs the installer with a user interface instead, in
the Wine prefix --ui-prefix names, whose Wine draws with its null graphics driver (no X
display needed); the runner, which has none, skips it.
"""

import argparse
import base64
import os
import re
import select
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
SECTIONS = {"script", "message", "options", "peer"} | set(REPORTS)
# The peers run on the Debian Python, which carries the peers' packages.
PEER_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
PEER_START_SECONDS = 20


def read_case(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("--- "):
                current = line[4:].strip()
                if current not in SECTIONS and not current.startswith(("stack ", "stack-file ")):
                    sys.exit(f"{path}: unknown section '{current}'")
                if current in sections:
                    sys.exit(f"{path}: section '{current}' twice")
                sections[current] = []
            elif current is not None:
                sections[current].append(line)
    if "script" not in sections:
        sys.exit(f"{path}: no script")
    case = {}
    for name, lines in sections.items():
        if name.startswith("stack ") and " < " in name:
            name, source = (part.strip() for part in name.split(" < ", 1))
            with open(os.path.join(os.path.dirname(os.path.abspath(path)), source), encoding="utf-8") as f:
                lines = f.read().split("\n")
        case[name] = "\n".join(lines)
    return case


class Peer:
    """The case's peer process: started, its port read from its first line within a
    deadline, and stopped (then killed if it does not end) when the case is done."""

    def __init__(self, case_path, line):
        words = line.split()
        script = os.path.join(os.path.dirname(os.path.abspath(case_path)), "peers", words[0])
        self.process = subprocess.Popen([PEER_PYTHON, "-u", script] + words[1:], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.port = None
        ready, _, _ = select.select([self.process.stdout], [], [], PEER_START_SECONDS)
        first = self.process.stdout.readline().decode("utf-8", "replace").strip() if ready else ""
        if not first.isdigit():
            self.stop()
            sys.exit(f"the peer {words[0]} gave no port (first line: {first!r})")
        self.port = first

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        output = self.process.stdout.read().decode("utf-8", "replace")
        self.process.stdout.close()
        return output


def start_peer(case, case_path):
    """Starts the case's peer, if it has one, and puts its port into the case's texts."""
    lines = [line.strip() for line in case.get("peer", "").split("\n") if line.strip()]
    if not lines:
        return None
    if len(lines) > 1:
        sys.exit(f"{case_path}: one peer a case")
    peer = Peer(case_path, lines[0])
    for name in list(case):
        if name == "script" or name == "message" or name.startswith("stack "):
            case[name] = case[name].replace("$PORT", peer.port)
    return peer


def with_peer(case, case_path, run):
    """Runs run() with the case's peer started; the peer's own output follows a failure."""
    peer = start_peer(case, case_path)
    try:
        status = run()
    finally:
        if peer is not None:
            output = peer.stop()
    if peer is not None and status not in (0, SKIPPED) and output.strip():
        print("--- the peer's output")
        print(output.rstrip("\n"))
    return status


FIXTURE = re.compile(r"\{\{(base64|file|plugin):([^{}]+)\}\}")


def expand_fixtures(case, args, work):
    """Puts the named image fixtures into the scripts (and files into the work folder)."""
    def expand(match):
        kind, name = match.group(1), match.group(2).strip()
        if kind == "plugin":
            return plugin_path(args, name)
        if not args.image_fixtures:
            sys.exit("the case names an image fixture: --image-fixtures is needed")
        path = os.path.join(os.path.abspath(args.image_fixtures), name)
        if not os.path.isfile(path):
            sys.exit(f"no image fixture {path}")
        if kind == "file":
            shutil.copyfile(path, os.path.join(work, os.path.basename(path)))
            return os.path.basename(path)
        with open(path, "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")
    for name in case:
        if name == "script" or name.startswith("stack "):
            case[name] = FIXTURE.sub(expand, case[name])


def plugin_path(args, name):
    """The engine's path of a test plug-in of the build (--plugins DIR): the DLL under Wine,
    the shared object elsewhere; a case that names one is skipped without the folder."""
    if not args.plugins:
        print("not run: the case names a test plug-in and no --plugins folder was given")
        sys.exit(SKIPPED)
    suffix = ".dll" if args.emulator else ".so"
    path = os.path.join(os.path.abspath(args.plugins), name + suffix)
    if not os.path.isfile(path):
        sys.exit(f"no test plug-in {path}")
    # Under Wine the Unix root is drive Z.
    return ("Z:" + path if args.emulator else path).replace("\\", "/")


def normal(text):
    return text.replace("\r\n", "\n").rstrip("\n")


UI_OPTION = "user-interface"


NO_LIBRARY_OPTION = "no-security-library"


def options(case):
    return [line.strip() for line in case.get("options", "").split("\n") if line.strip()]


def without_library(case):
    return NO_LIBRARY_OPTION in options(case)


def program_alone(program, work):
    """A link to (or else a copy of) the program in a folder of its own under work."""
    folder = os.path.join(os.path.abspath(work), "alone")
    os.makedirs(folder, exist_ok=True)
    alone = os.path.join(folder, os.path.basename(program))
    try:
        os.link(program, alone)
    except OSError:
        shutil.copy2(program, alone)
    return alone


def wants_ui(case):
    return UI_OPTION in options(case)


def engine_refusal(case, args):
    """Why the case cannot run through the engine executable, or None."""
    if wants_ui(case) and not args.ui_prefix:
        return "it needs a user interface, and no prefix for one was given"
    for name, text in case.items():
        if name.startswith("stack "):
            return "it needs a further stack"
        if name.startswith("stack-file "):
            return "it opens a fixture stack"
        if name == "options" and [o for o in options(case) if o != NO_LIBRARY_OPTION] not in ([], [UI_OPTION]):
            return "it needs runner options"
        if name in REPORTS and name != "stdout" and normal(text):
            return f"it expects {name}, which the engine does not report"
    message = case.get("message", "").strip().split("\n")
    if len(message) > 1 or not re.fullmatch(r"[A-Za-z_]\w*|", message[0].strip()):
        return "its message has parameters"
    if re.search(r"(?im)^\s*on\s+startup\b", case["script"]):
        return "it handles startUp itself"
    return None


def run_engine(args, case):
    """Packs the case's script as an installer's main stack and runs it; 0 when its standard
    output is the expected one and its standard error is empty."""
    refusal = engine_refusal(case, args)
    if refusal:
        print(f"not run through the engine: {refusal}")
        return SKIPPED
    message = case.get("message", "").strip() or "test"
    stack = os.path.join(args.work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        f.write('script "Installer"\n' + case["script"].rstrip("\n") + "\non startUp\n  quit\nend startUp\n")
    startup = os.path.join(args.work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write(message + "\n")
    emulator = [args.emulator] if args.emulator else []
    installer = os.path.join(args.work, "case.exe")
    pack = subprocess.run(emulator + [args.packer, "--engine", args.engine, "--stack", stack,
                                      "--startup", startup, "--payload", os.path.join(args.work, "payload"), "--output", installer],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=100, cwd=args.work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        sys.exit(f"the packer failed with status {pack.returncode}")
    # The security library is loaded from beside the running program, as an installed
    # engine finds it.
    library = os.path.join(os.path.dirname(os.path.abspath(args.engine)), "sflsecurity.dll")
    if os.path.isfile(library) and not without_library(case):
        shutil.copyfile(library, os.path.join(args.work, "sflsecurity.dll"))
    environment = dict(os.environ)
    command = emulator + [installer, "-ui"]
    if wants_ui(case):
        environment.update(QK_WINE_PREFIX=os.path.abspath(args.ui_prefix), QK_WINE_GRAPHICS="null")
        command = emulator + [installer]
    expected = {"stdout": normal(case.get("stdout", "")), "stderr": ""}
    for attempt in (1, 2, 3):
        try:
            run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=100,
                                 cwd=args.work, env=environment)
        except subprocess.TimeoutExpired as e:
            print("the engine did not quit")
            for name, text in (("stdout", e.stdout), ("stderr", e.stderr)):
                print(f"--- {name}: got")
                print(normal((text or b"").decode("cp1252", "replace")))
            return 1
        # The engine writes native text.
        actual = {"stdout": normal(run.stdout.decode("cp1252", "replace")),
                  "stderr": normal(run.stderr.decode("cp1252", "replace"))}
        # Wine itself now and then dies of a signal while a process exits, after the engine
        # wrote all it had to write (a fault in the engine's own code ends with an exit code
        # under Wine, never a signal): such a run goes again, at most twice, and says so.
        if attempt < 3 and run.returncode > 128 and actual["stdout"] == expected["stdout"]:
            print(f"wine died of signal {run.returncode - 128} after the engine ended; ran again")
            continue
        # So does a run in which Wine's own client lost its server socket (it says so on
        # standard error), which nothing in the engine can cause.
        if attempt < 3 and "wine client error:" in actual["stderr"] and actual["stdout"] == expected["stdout"]:
            print("wine's client lost its server; ran again")
            continue
        break
    failed = run.returncode != 0
    if failed:
        print(f"the engine ended with status {run.returncode}")
    for section in ("stdout", "stderr"):
        if actual[section] != expected[section]:
            failed = True
            print(f"--- {section}: expected")
            print(expected[section])
            print(f"--- {section}: got")
            print(actual[section])
    if failed:
        return 1
    # A passed case's installer (the whole engine, about 20 MB) is not kept: several hundred
    # of them would fill the disk; a failed one stays beside its stack for a second look.
    os.remove(installer)
    return 0


def run_runner(args, case):
    """Runs the case through the runner; 0 when every report is the expected one."""
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    expand_fixtures(case, args, args.work)
    script = os.path.join(args.work, "script")
    with open(script, "w", encoding="utf-8", newline="\n") as f:
        f.write(case["script"].rstrip("\n") + "\n")

    message = case.get("message", "").rstrip("\n").split("\n")
    command = [args.emulator] if args.emulator else []
    runner = program_alone(args.runner, args.work) if without_library(case) else args.runner
    command += [runner, "--out", args.work, "--message", message[0].strip() or "test"]
    stacks = [name for name in case if name.startswith("stack ")]
    for number, section in enumerate(stacks):
        path = os.path.join(args.work, f"stack{number}")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(case[section].rstrip("\n") + "\n")
        command += ["--stack", section[6:].strip(), path]
    for option in case.get("options", "").split("\n"):
        words = option.split()
        if words and words[0] != NO_LIBRARY_OPTION:
            command += ["--" + words[0]] + words[1:]
    fixtures = [name[11:].strip() for name in case if name.startswith("stack-file ")]
    if len(fixtures) > 1:
        sys.exit(f"{args.case}: more than one fixture stack")
    if fixtures:
        if not args.fixtures:
            sys.exit("the case opens a fixture stack: --fixtures is needed")
        fixture = os.path.join(os.path.abspath(args.fixtures), fixtures[0] + ".qk")
        if not os.path.isfile(fixture):
            sys.exit(f"no fixture stack {fixture}")
        command += ["--stack-file", "--card-script", script, fixture]
    else:
        command.append(script)
    command += message[1:]

    # The script's relative paths land in the case's own folder. A sanitizer build reports
    # a leak with a status of its own: 1 is the runner's answer for a script that failed,
    # which a case may expect, so a leak must not look like it.
    environment = dict(os.environ)
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS"):
        environment[name] = ":".join(filter(None, [environment.get(name, ""), "exitcode=23"]))
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=100, cwd=args.work,
                         env=environment)
    if run.returncode == SKIPPED:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        return SKIPPED
    if run.returncode not in (0, 1):
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        print(f"the runner failed with status {run.returncode}")
        return 2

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
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner")
    parser.add_argument("--engine")
    parser.add_argument("--packer")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--fixtures", help="the folder of the fixture stacks")
    parser.add_argument("--ui-prefix", help="the null-driver Wine prefix of engine runs with a user interface")
    parser.add_argument("--image-fixtures", help="the folder of the image fixtures the build writes")
    parser.add_argument("--plugins", help="the folder of the test plug-ins the build makes")
    parser.add_argument("--work", required=True)
    parser.add_argument("case")
    args = parser.parse_args()
    if args.engine and args.packer:
        args.engine, args.packer = os.path.abspath(args.engine), os.path.abspath(args.packer)
        if args.emulator and os.path.exists(args.emulator):
            args.emulator = os.path.abspath(args.emulator)
        case = read_case(args.case)
        shutil.rmtree(args.work, ignore_errors=True)
        os.makedirs(os.path.join(args.work, "payload"))
        expand_fixtures(case, args, args.work)
        if engine_refusal(case, args):
            sys.exit(run_engine(args, case))
        sys.exit(with_peer(case, args.case, lambda: run_engine(args, case)))
    if not args.runner:
        sys.exit("--runner, or --engine and --packer, are needed")

    # The runner runs in the case's folder: paths given relative to here are made absolute.
    args.runner = os.path.abspath(args.runner)
    if args.emulator and os.path.exists(args.emulator):
        args.emulator = os.path.abspath(args.emulator)
    case = read_case(args.case)
    if wants_ui(case):
        print("not run through the runner: it needs the engine with a user interface")
        sys.exit(SKIPPED)
    sys.exit(with_peer(case, args.case, lambda: run_runner(args, case)))


if __name__ == "__main__":
    main()
