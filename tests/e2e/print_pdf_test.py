#!/usr/bin/env python3
"""An installer prints its card to "pdf": the field's and the button's texts come back from
the file through poppler's pdftotext, and pdffonts lists the fonts of their glyph runs. The
driver library is beside the installer, where the engine looks for it. Run with a user
interface (a window, in the display tests' prefix with the null graphics driver) and
without one."""
import os, shutil, subprocess, sys

import e2e_support

PROJECT = r'''script "Installer"
on openStack
  create field "Note"
  set the rect of field "Note" to 10,10,290,60
  put "Printed words" into field "Note"
  create button "Go Ahead"
  set the rect of button "Go Ahead" to 10,80,150,110
  open printing to pdf "%s"
  print this card
  close printing
  write "printed:" && the result & numToChar(10) to stdout
  quit 0
end openStack
'''

def main():
    args = e2e_support.arguments()
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(w('payload'))
    with open(w('payload', 'x.txt'), 'w') as f:
        f.write('x\n')
    check = e2e_support.Checks()
    if shutil.which('pdftotext') is None or shutil.which('pdffonts') is None:
        print('needs poppler-utils')
        return 77
    # The driver library beside the installer.
    shutil.copy(os.path.join(os.path.dirname(args.engine), 'sflpdfprinter.dll'), w('sflpdfprinter.dll'))
    for how, options in [('user interface', []), ('no user interface', ['-ui'])]:
        name = 'card-%s.pdf' % ('ui' if not options else 'no-ui')
        with open(w('main.qks'), 'w') as f:
            f.write(PROJECT % ('Z:' + w(name)))
        rc, out = e2e_support.run(args.emulator, args.packer, '--engine', args.engine, '--stack', 'main.qks',
                                  '--payload', 'payload', '--output', 'installer.exe', cwd=args.work)
        check(rc == 0, 'pack: %s' % out)
        rc, out = e2e_support.run(args.emulator, w('installer.exe'), *options, cwd=args.work, timeout=100)
        lines = [l for l in out.replace('\r', '').split('\n') if l and 'fixme:' not in l and 'err:' not in l]
        check(rc == 0 and lines == ['printed: '], '%s: exit %d: %r' % (how, rc, lines))
        if not os.path.exists(w(name)):
            check(False, '%s: no file' % how)
            continue
        fonts = subprocess.run(['pdffonts', w(name)], capture_output=True, text=True).stdout
        rows = fonts.split('----', 1)[-1].strip().split('\n')[1:] if '----' in fonts else []
        check(len(rows) >= 1, '%s: the file has no fonts: %s' % (how, fonts))
        text = subprocess.run(['pdftotext', w(name), '-'], capture_output=True, text=True).stdout
        check('Printed words' in text, '%s: the field\'s text is not in the file: %r' % (how, text))
        check('Go Ahead' in text, '%s: the button\'s name is not in the file: %r' % (how, text))
    return check.report()

sys.exit(main())
