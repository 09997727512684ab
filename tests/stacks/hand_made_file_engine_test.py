#!/usr/bin/env python3
"""A hand-made version-7000 stack file, laid out byte by byte from the record tables, as the
project of an installer run under Wine: the engine reads it from its capsule and a start-up
script calls the stack's handler, which prints through the real interpreter, and quits."""
import argparse, os, shutil, struct, subprocess, sys

def hand_made_file():
    script = b'on hello\n  put "hi"\nend hello\n'
    be = lambda fmt, *v: struct.pack('>' + fmt, *v)
    stack = (b'\x03' + be('I', 1002) + be('H', 4) + b'Demo' + be('I', 0x01200850) + be('H', len(script)) + script +
             # no colours, patterns or optional fields; rectangle 0,0,256,256; check byte
             be('HHHHHHH', 0, 0, 0, 0, 0, 256, 256) + b'\0' +
             # four ignored bytes, icon, decorations 543, the four size limits, externals, fonts
             be('IIHHHHHHH', 0, 0, 543, 32, 32, 0xFFFF, 0xFFFF, 0, 0))
    card = b'\x04' + be('I', 1003) + be('H', 3) + b'one' + be('I', 0) + be('HHHHHHH', 0, 0, 0, 0, 0, 256, 256) + b'\0'
    data = b'SFLN7000' + b'\x00\x02' + be('H', 0) + stack + card + b'\0'
    assert len(data) == 126, len(data)
    return data

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--packer'); ap.add_argument('--engine'); ap.add_argument('--emulator', default='')
    ap.add_argument('--work')
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'payload'))
    with open(os.path.join(work, 'demo.qk'), 'wb') as f:
        f.write(hand_made_file())
    with open(os.path.join(work, 'startup.txt'), 'w') as f:
        f.write('hello\nquit\n')
    emulator = [os.path.abspath(args.emulator)] if args.emulator else []
    run = lambda *cmd: subprocess.run(emulator + list(cmd), cwd=work, capture_output=True, timeout=100)
    pack = run(os.path.abspath(args.packer), '--engine', os.path.abspath(args.engine), '--stack', 'demo.qk',
               '--startup', 'startup.txt', '--payload', 'payload', '--output', 'demo.exe')
    if pack.returncode != 0:
        print('pack failed:', pack.returncode, (pack.stdout + pack.stderr).decode('utf-8', 'replace'))
        return 1
    engine = run(os.path.join(work, 'demo.exe'), '-ui')
    out, err = engine.stdout.decode('cp1252'), engine.stderr.decode('cp1252')
    if engine.returncode != 0 or out.replace('\r\n', '\n') != 'hi\n' or err:
        print('engine: exit %d, stdout %r, stderr %r' % (engine.returncode, out, err))
        return 1
    return 0

if __name__ == '__main__':
    sys.exit(main())
