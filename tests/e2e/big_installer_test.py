#!/usr/bin/env python3
"""A big installer under Wine: the example installer packed with 400 MB of incompressible
data (an image of about 420 MB, more than a fifth of a 32-bit program's address space)
installs it byte for byte, and the uninstaller it installs, the packer's small one, removes
it again; the work folder is emptied afterwards."""
import filecmp, os, shutil, sys, time

import e2e_support

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    args = e2e_support.arguments()
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(w('payload'))
    checks = e2e_support.Checks()
    check = checks
    run = lambda program, *rest: e2e_support.run(args.emulator, program, *rest, cwd=args.work)
    try:
        with open(w('payload', 'big.bin'), 'wb') as f:
            for _ in range(25):
                f.write(os.urandom(16 << 20))
        with open(w('payload', 'small.txt'), 'w') as f:
            f.write('small\n')
        rc, out = run(args.packer, '--engine', args.engine, '--stack',
                      os.path.join(ROOT, 'examples', 'installer', 'Installer.qks'), '--payload', 'payload',
                      '--uninstaller', 'uninstall.exe', '--output', 'big.exe')
        check(rc == 0, 'pack: exit %d: %s' % (rc, out))
        if rc != 0:
            return checks.report()
        check(os.path.getsize(w('big.exe')) > 400 << 20, 'the installer is not big')
        target = w('out dir')
        rc, out = run(w('big.exe'), '-ui', '/S', '/D=Z:' + target.replace('/', '\\'))
        check(rc == 0, 'install: exit %d: %s' % (rc, out))
        check(filecmp.cmp(w('payload', 'big.bin'), os.path.join(target, 'big.bin'), shallow=False), 'big.bin differs')
        uninstaller = os.path.join(target, 'uninstall.exe')
        check(os.path.getsize(uninstaller) < os.path.getsize(args.engine) + (1 << 20), 'the uninstaller is big')
        rc, out = run(uninstaller, '-ui', '/U')
        check(rc == 0, 'uninstall: exit %d: %s' % (rc, out))
        deadline = time.monotonic() + 30
        while os.path.isdir(target) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not os.path.isdir(target), 'left: %r' % (sorted(os.listdir(target)) if os.path.isdir(target) else None))
    finally:
        shutil.rmtree(args.work, ignore_errors=True)
    return checks.report()


sys.exit(main())
