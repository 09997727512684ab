#!/usr/bin/env python3
"""The engine's life end to end, under Wine: an installer whose main stack is open keeps
running after "startUp", so a message sent for later still arrives; when the stack closes
the main loop sends "shutDown" to its current card and the engine ends with status 0. A
quit from such a message sends "shutDownRequest" and "shutDown" once each and ends with the
quit's status. An exit to top ends only the run it happens in: the message that arrives
afterwards runs whole."""
import os, sys

import e2e_support

PROJECT = r'''script "Installer"
on startUp
  put "started"
  send "finish" to me in 0 seconds
  if $1 is "exit" then bail
end startUp

on bail
  exit to top
end bail

on finish
  put "finish"
  if $1 is "quit" then
    quit 4
  else
    close this stack
  end if
end finish

on shutDownRequest
  put "shutDownRequest"
  pass shutDownRequest
end shutDownRequest

on shutDown
  put "shutDown"
end shutDown
'''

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
    for how, status, expected in [('close', 0, ['started', 'finish', 'shutDown']),
                                  ('quit', 4, ['started', 'finish', 'shutDownRequest', 'shutDown']),
                                  ('exit', 0, ['started', 'finish', 'shutDown'])]:
        rc, out = e2e_support.run(args.emulator, w('installer.exe'), '-ui', how, cwd=args.work, timeout=100)
        lines = [l for l in out.replace('\r', '').split('\n') if l and 'fixme:' not in l]
        check(rc == status, '%s: exit %d: %s' % (how, rc, out))
        check(lines == expected, '%s: %r' % (how, lines))
    return check.report()

sys.exit(main())
