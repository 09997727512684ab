#!/usr/bin/env python3
"""The install benchmark: a silent install of a payload the size of the shipped product's
(about 140 MB of deflated archive in 562 entries, text-like and binary-like) by the example
installer (examples/installer, with the packer's uninstaller) against the same payload
installed by an NSIS 3 installer doing the same work (zlib, non-solid, the default CRC check;
the files, an uninstaller and the uninstall key), both under Wine, each timed from process
start to exit into a fresh folder, with the process's peak resident memory; the medians of
the runs and their ratios are printed.

    bench/install.py [--runs 3] [--work build/bench-install] [--keep]

Needs the win32 build (build/win32: the engine and the packer) and makensis (Debian's
nsis). The payload and the two installers are made once in the work folder and reused while
their inputs are unchanged. Runs alternate between the two installers
after one untimed run of each (which also checks that both trees equal the payload).
Not part of `make test`.
"""
import argparse, filecmp, hashlib, os, random, shutil, statistics, subprocess, sys, threading, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ENTRIES = 562
SEED = 0x9E3779B9

WORDS = ("the install folder file registry key value set put into card stack field button end if then "
         "else repeat with on mouseUp answer return payload extract patch manifest version copy delete of").split()


def text_entry(rnd, size):
    out, n = [], 0
    while n < size:
        words = rnd.choices(WORDS, k=4096)
        numbers = [str(rnd.randrange(1000000)) for _ in range(1366)]
        for i in range(0, 4096, 3):
            words[i] += numbers[i // 3]
        piece = ' '.join(words)
        piece = '\n'.join(piece[j:j + 72] for j in range(0, len(piece), 72))
        out.append(piece)
        n += len(piece)
    return ''.join(out).encode()[:size]


def binary_entry(rnd, size):
    """Code-like bytes: noise, short repeated patterns, earlier stretches again, zero runs."""
    out = bytearray()
    while len(out) < size:
        run = 16 + rnd.randrange(240)
        kind = rnd.randrange(8)
        if kind in (0, 4, 5, 6):
            out += rnd.randbytes(run)
        elif kind == 1:
            out += rnd.randbytes(3) * (run // 3)
        elif kind == 2 and len(out) > 4096:
            start = len(out) - 1 - rnd.randrange(4096)
            out += out[start:start + run]
        else:
            out += bytes(run // 4)
    return bytes(out[:size])


def make_payload(folder):
    """562 files, one folder level; about 309 MB that deflate to about 140 MB."""
    # Beside the folder: everything inside it is packed.
    stamp = folder + '.complete'
    if os.path.exists(stamp):
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rnd = random.Random(SEED)
    for i in range(ENTRIES):
        size = 2400000 + rnd.randrange(1600000) if i % 16 == 0 else 32000 + rnd.randrange(700000)
        is_text = i % 2 == 0
        data = text_entry(rnd, size) if is_text else binary_entry(rnd, size)
        name = 'entry-%03d.%s' % (i, 'txt' if is_text else 'dat')
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    open(stamp, 'w').close()


def payload_names(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith('.'))


NSIS_SCRIPT = r'''Unicode true
Name "Payload"
OutFile "{out}"
SetCompressor zlib
RequestExecutionLevel user
SilentInstall silent
InstallDir "$TEMP\payload-bench"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Payload Bench"
Section
  SetOutPath "$INSTDIR"
  File "{payload}/entry-*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${{KEY}}" "DisplayName" "Payload Bench"
  WriteRegStr HKCU "${{KEY}}" "DisplayVersion" "1.0"
  WriteRegStr HKCU "${{KEY}}" "Publisher" "Quenlark"
  WriteRegStr HKCU "${{KEY}}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${{KEY}}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${{KEY}}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${{KEY}}" "EstimatedSize" 309000
SectionEnd
Section "Uninstall"
  Delete "$INSTDIR\entry-*"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${{KEY}}"
SectionEnd
'''


def wine_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def digest_of(paths):
    h = hashlib.sha1()
    for p in paths:
        with open(p, 'rb') as f:
            h.update(f.read())
    return h.hexdigest()


def build_installers(args, payload):
    names = payload_names(payload)
    project = os.path.join(ROOT, 'examples', 'installer', 'Installer.qks')
    engine = os.path.join(args.build, 'engine.exe')
    packer = os.path.join(args.build, 'tools', 'packer', 'packer.exe')
    # Remade when the engine, the packer or the project changed.
    key = digest_of([engine, packer, project])
    installer = os.path.join(args.work, 'installer.exe')
    stamp = os.path.join(args.work, '.installer-' + key)
    if not os.path.exists(stamp):
        for old in os.listdir(args.work):
            if old.startswith('.installer-'):
                os.remove(os.path.join(args.work, old))
        t = time.perf_counter()
        run_wine(args, packer, '--engine', engine, '--stack', project, '--payload', payload, '--uninstaller',
                 'uninstall.exe', '--output', installer, check=True)
        print('packed the engine installer in %.1f s' % (time.perf_counter() - t))
        open(stamp, 'w').close()
    nsis = os.path.join(args.work, 'nsis.exe')
    script = os.path.join(args.work, 'payload.nsi')
    text = NSIS_SCRIPT.format(out=nsis, payload=os.path.abspath(payload))
    if not os.path.exists(nsis) or not os.path.exists(script) or open(script).read() != text:
        with open(script, 'w') as f:
            f.write(text)
        t = time.perf_counter()
        subprocess.run(['makensis', '-V2', script], check=True)
        print('made the NSIS installer in %.1f s' % (time.perf_counter() - t))
    return installer, nsis, names


def wine_env(args):
    env = dict(os.environ)
    env.update(WINEPREFIX=args.prefix, WINEARCH='win32', WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=')
    return env


def run_wine(args, program, *argv, check=False):
    """Runs the program to its end; p.peak is its peak resident memory in bytes. Output goes
    to a file: Wine's helper processes inherit the program's pipes and outlive it, so reading
    a pipe to its end would wait for them."""
    with open(os.path.join(args.work, 'stdout.txt'), 'w+') as out:
        p = subprocess.Popen(['wine', program] + list(argv), env=wine_env(args), stdout=out,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        # The resident peak counts the pages of a mapped file that were read (the engine maps
        # its installer): the anonymous memory, sampled, is what the program itself holds.
        anonymous = [0]
        done = threading.Event()

        def sample():
            while not done.wait(0.01):
                try:
                    with open('/proc/%d/status' % p.pid) as f:
                        for line in f:
                            if line.startswith('RssAnon:'):
                                anonymous[0] = max(anonymous[0], int(line.split()[1]) * 1024)
                except OSError:
                    return
        sampler = threading.Thread(target=sample)
        sampler.start()
        # The loader becomes the Windows process itself: its own usage is the program's.
        _, status, usage = os.wait4(p.pid, 0)
        done.set()
        sampler.join()
        p.returncode = os.waitstatus_to_exitcode(status)
        p.peak = usage.ru_maxrss * 1024
        p.anonymous = anonymous[0]
        out.seek(0)
        p.stdout = out.read()
    if check and p.returncode != 0:
        sys.exit('%s failed (%d): %s' % (program, p.returncode, p.stdout))
    return p


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.sync()


def timed(args, kind, installer, target):
    """(seconds, peak resident bytes, peak anonymous bytes) of one install into a fresh folder,
    which the installer makes."""
    fresh(target)
    t = time.perf_counter()
    p = run_wine(args, installer, *((['-ui'] if kind == 'engine' else []) + ['/S', '/D=' + wine_path(target)]))
    elapsed = time.perf_counter() - t
    if p.returncode != 0:
        sys.exit('%s install failed (%d): %s' % (kind, p.returncode, p.stdout[-2000:]))
    return elapsed, p.peak, p.anonymous


def same_tree(payload, target, names):
    got = sorted(n for n in os.listdir(target) if n not in ('uninstall.exe', 'install-list.txt'))
    if got != names or not os.path.isfile(os.path.join(target, 'uninstall.exe')):
        return False
    _, mismatch, errors = filecmp.cmpfiles(payload, target, names, shallow=False)
    return not mismatch and not errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--work', default=os.path.join(ROOT, 'build', 'bench-install'))
    ap.add_argument('--build', default=os.path.join(ROOT, 'build', 'win32'))
    ap.add_argument('--keep', action='store_true', help='keep the installed trees')
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)
    args.build = os.path.abspath(args.build)
    # A prefix of its own: the tests' prefix may be busy, and its wineserver is stopped here.
    args.prefix = os.path.join(args.work, 'wineprefix')
    os.makedirs(args.work, exist_ok=True)
    if not os.path.exists(os.path.join(args.prefix, 'system.reg')):
        subprocess.run(['wineboot', '-i'], env=wine_env(args), capture_output=True)
        subprocess.run(['wineserver', '-w'], env=wine_env(args))
    if not shutil.which('makensis'):
        sys.exit('makensis is missing: apt-get install nsis')

    payload = os.path.join(args.work, 'payload')
    t = time.perf_counter()
    make_payload(payload)
    names = payload_names(payload)
    raw = sum(os.path.getsize(os.path.join(payload, n)) for n in names)
    print('payload: %d files, %.1f MB (%.1f s to make or find)' % (len(names), raw / 1e6, time.perf_counter() - t))
    installer, nsis, names = build_installers(args, payload)
    print('engine installer %.1f MB, NSIS installer %.1f MB' %
          (os.path.getsize(installer) / 1e6, os.path.getsize(nsis) / 1e6))

    # A persistent wineserver for the prefix, so that neither side pays its start-up.
    subprocess.run(['wineserver', '-p'], env=wine_env(args))
    try:
        targets = {k: os.path.join(args.work, 'out-' + k) for k in ('engine', 'nsis')}
        programs = {'engine': installer, 'nsis': nsis}
        for kind in ('engine', 'nsis'):
            timed(args, kind, programs[kind], targets[kind])
            if not same_tree(payload, targets[kind], names):
                sys.exit('%s: the installed tree differs from the payload' % kind)
        times, peaks, anonymous = ({'engine': [], 'nsis': []} for _ in range(3))
        for r in range(args.runs):
            order = ('engine', 'nsis') if r % 2 == 0 else ('nsis', 'engine')
            for kind in order:
                elapsed, peak, anon = timed(args, kind, programs[kind], targets[kind])
                times[kind].append(elapsed)
                peaks[kind].append(peak)
                anonymous[kind].append(anon)
            print('run %d: engine %.2f s %.0f/%.0f MiB, NSIS %.2f s %.0f/%.0f MiB (resident/anonymous)' %
                  (r + 1, times['engine'][-1], peaks['engine'][-1] / 2**20, anonymous['engine'][-1] / 2**20,
                   times['nsis'][-1], peaks['nsis'][-1] / 2**20, anonymous['nsis'][-1] / 2**20))
        median = {k: {kind: statistics.median(v[kind]) for kind in v} for k, v in
                  (('time', times), ('peak', peaks), ('anonymous', anonymous))}
        print('median of %d: engine %.2f s, NSIS %.2f s, ratio engine/NSIS %.2f' %
              (args.runs, median['time']['engine'], median['time']['nsis'],
               median['time']['engine'] / median['time']['nsis']))
        for k, what in (('peak', 'peak resident memory'), ('anonymous', 'peak anonymous memory')):
            print('%s, median of %d: engine %.0f MiB, NSIS %.0f MiB' %
                  (what, args.runs, median[k]['engine'] / 2**20, median[k]['nsis'] / 2**20))
        if not args.keep:
            for target in targets.values():
                shutil.rmtree(target, ignore_errors=True)
    finally:
        subprocess.run(['wineserver', '-k'], env=wine_env(args))
    return 0


if __name__ == '__main__':
    sys.exit(main())
