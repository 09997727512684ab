#!/usr/bin/env python3
"""Start-up opens the installer's main stack in its mode, with its messages: after
"startUp" the stack gets "preOpenStack", "preOpenCard" and "openStack", whose quit sends
"shutDownRequest" and "shutDown" and ends the open there (no "openCard" follows the
"shutDown") and the engine with the quit's status. The same order with a user interface,
where the stack has a window, and without one. ("put" would go to the message box with a
user interface: the lines go to standard output.)"""
import os, sys

import e2e_support

PROJECT = r'''script "Installer"
on startUp
  out "startUp"
end startUp

on preOpenStack
  out "preOpenStack"
end preOpenStack

on preOpenCard
  out "preOpenCard"
end preOpenCard

on openStack
  out "openStack"
  quit 3
end openStack

on openCard
  out "openCard"
end openCard

on shutDownRequest
  out "shutDownRequest"
  pass shutDownRequest
end shutDownRequest

on shutDown
  out "shutDown"
end shutDown

on out t
  write t & numToChar(10) to stdout
end out
'''

EXPECTED = ['startUp', 'preOpenStack', 'preOpenCard', 'openStack', 'shutDownRequest', 'shutDown']

def main():
    args = e2e_support.arguments()
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(w('payload'))
    with open(w('payload', 'x.txt'), 'w') as f:
        f.write('x\n')
    with open(w('main.qks'), 'w') as f:
        f.write(PROJECT)
    check = e2e_support.Checks()
    rc, out = e2e_support.run(args.emulator, args.packer, '--engine', args.engine, '--stack', 'main.qks',
                              '--payload', 'payload', '--output', 'installer.exe', cwd=args.work)
    check(rc == 0, 'pack: %s' % out)
    # Without a user interface, then with one (the test's environment names the prefix).
    for how, options in [('no user interface', ['-ui']), ('user interface', [])]:
        rc, out = e2e_support.run(args.emulator, w('installer.exe'), *options, cwd=args.work, timeout=100)
        lines = [l for l in out.replace('\r', '').split('\n') if l and 'fixme:' not in l and 'err:' not in l]
        check(rc == 3, '%s: exit %d: %s' % (how, rc, out))
        check(lines == EXPECTED, '%s: %r' % (how, lines))
    return check.report()

sys.exit(main())
