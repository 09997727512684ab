"""Hands a model's case lines to its C++ run program and gives back the program's answer lines.

The cases go into cases.txt under the work folder; the program (under the emulator when one is
given) answers one line per case. None, with the reason printed, when it fails or answers a
different number of lines.
"""
import os
import subprocess


def run_cases(args, program, case_lines):
    case_file = os.path.join(args.work, 'cases.txt')
    with open(case_file, 'w') as f:
        f.write(''.join(c + '\n' for c in case_lines))
    cmd = ([args.emulator] if args.emulator else []) + [args.run, case_file]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(case_lines):
        print('%s failed (status %d, %d lines of %d): %s' %
              (program, run.returncode, len(lines), len(case_lines), run.stderr[-2000:]))
        return None
    return lines
