#!/usr/bin/env python3
"""The single-instance hand-over end to end, under Wine with its null graphics driver (the
display's hidden window receives the hand-over): a first installer whose project handles
"relaunch" waits with messages; a second one started with arguments hands its command line
over and ends at once with status 0; the first hears "relaunch" with the arguments."""
import os, subprocess, sys, time

import e2e_support

PROJECT = r'''script "Relauncher"
local sRelaunched

on startUp
  if $1 is "first" then
    put the seconds + 30 into tLimit
    open file $2 for write
    write "ready" to file $2
    close file $2
    wait until sRelaunched is not empty or the seconds > tLimit with messages
    write "first ends: " & sRelaunched & numToChar(10) to stdout
  else
    write "started " & $1 & numToChar(10) to stdout
  end if
  quit
end startUp

on relaunch
  put param(1) & "," & param(2) into sRelaunched
  write "relaunch:" & the paramCount & ":" & param(1) & "," & param(2) & numToChar(10) to stdout
end relaunch
'''

def main():
    args = e2e_support.arguments()
    os.makedirs(os.path.join(args.work, 'payload'))
    w = lambda *p: os.path.join(args.work, *p)
    with open(w('payload', 'x.txt'), 'w') as f:
        f.write('x\n')
    with open(w('main.qks'), 'w') as f:
        f.write(PROJECT)
    check = e2e_support.Checks()
    rc, out = e2e_support.run(args.emulator, args.packer, '--engine', args.engine, '--stack', 'main.qks',
                              '--payload', 'payload', '--output', 'relauncher.exe', cwd=args.work)
    check(rc == 0, 'pack: %s' % out)
    ready = w('ready.txt')
    ready_arg = ('Z:' + ready) if args.emulator else ready
    cmd = ([args.emulator] if args.emulator else []) + [w('relauncher.exe'), 'first', ready_arg]
    first = subprocess.Popen(cmd, cwd=args.work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors='replace')
    # The first instance says it is waiting by the file it writes; give it a bounded time.
    deadline = time.monotonic() + 60
    while not os.path.exists(ready) and first.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    check(os.path.exists(ready), 'the first instance started waiting')
    rc, out = e2e_support.run(args.emulator, w('relauncher.exe'), 'second', 'two words', cwd=args.work)
    check(rc == 0 and 'started second' not in out, 'the second instance handed over and ended: %d %r' % (rc, out))
    try:
        first_out, _ = first.communicate(timeout=90)
    except subprocess.TimeoutExpired:
        first.kill()
        first_out, _ = first.communicate()
    lines = first_out.replace('\r', '').split('\n')
    check('relaunch:2:second,two words' in lines, 'the first heard relaunch: %r' % lines)
    check('first ends: second,two words' in lines, 'the first ended after the hand-over: %r' % lines)
    return check.report()

sys.exit(main())
