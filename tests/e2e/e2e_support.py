"""What the end-to-end tests share: running a program (under the emulator for win32) and
reading a PE image's sections."""
import argparse, os, shutil, struct, subprocess

def arguments():
    """--packer, --engine, --emulator and --work, the paths made absolute; the work folder
    starts empty."""
    ap = argparse.ArgumentParser()
    ap.add_argument('--packer'); ap.add_argument('--engine'); ap.add_argument('--emulator', default='')
    ap.add_argument('--work')
    args = ap.parse_args()
    args.packer, args.engine, args.work = map(os.path.abspath, (args.packer, args.engine, args.work))
    shutil.rmtree(args.work, ignore_errors=True)
    return args

def run(emulator, program, *args, cwd=None, timeout=None):
    """The exit status and the output; -1 with what it wrote when it ran past the timeout."""
    cmd = ([emulator] if emulator else []) + [program] + list(args)
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors='replace', timeout=timeout)
    except subprocess.TimeoutExpired as e:
        text = lambda b: (b or b'').decode('utf-8', 'replace') if isinstance(b, bytes) else (b or '')
        return -1, 'ran past %s seconds: %s%s' % (timeout, text(e.stdout), text(e.stderr))
    return p.returncode, p.stdout + p.stderr

def sections(image, in_file=False):
    """{name: bytes as mapped (at most the raw size), or with in_file all its raw data as the
    program reads it from its file}, the checksum field's offset and {name: raw offset}."""
    pe = struct.unpack_from('<I', image, 60)[0]
    assert image[pe:pe + 4] == b'PE\0\0'
    count, optional_size = struct.unpack_from('<H', image, pe + 6)[0], struct.unpack_from('<H', image, pe + 20)[0]
    table = pe + 24 + optional_size
    out, raw = {}, {}
    for i in range(count):
        h = table + 40 * i
        name = image[h:h + 8].rstrip(b'\0').decode('latin-1')
        vsize, vaddr, rsize, roff = struct.unpack_from('<IIII', image, h + 8)
        out[name] = image[roff:roff + (rsize if in_file else min(vsize, rsize))]
        raw[name] = roff
    return out, pe + 24 + 64, raw

class Checks:
    def __init__(self):
        self.failures = []
    def __call__(self, cond, what):
        if not cond:
            # Said at once, so that a run stopped by its time limit still tells what failed.
            print('FAIL', what, flush=True)
            self.failures.append(what)
    def report(self):
        print('%d failures' % len(self.failures))
        return 1 if self.failures else 0
