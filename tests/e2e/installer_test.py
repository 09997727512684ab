#!/usr/bin/env python3
"""The example installer (examples/installer) end to end, under Wine: packed with two
versions of a payload and the packer's uninstaller, it installs into a folder with a space
given by an unquoted /D=, writes a quoted uninstall entry, upgrades (removing what the new
version dropped), and rolls back to the earlier tree when a subfolder cannot be written, when
a destination is held open by another program and when the target's disk is too small. The
uninstaller shows its usage without /U, removes what the install list names through the
registry's uninstall string run by cmd, goes on past a file it cannot remove, and a rerun
without /D finishes in its own folder."""
import fcntl, glob, hashlib, os, pty, re, select, shutil, struct, subprocess, sys, termios, time

import e2e_support

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlark Demo'
# Holds the file $1 open until the file $2 appears.
LOCKER = 'script "Installer"\non startUp\n  open file $1 for update\n' \
         '  write "locked" & numToChar(10) to stdout\n  repeat while there is not a file $2\n' \
         '    wait 20 milliseconds\n  end repeat\n  close file $1\n  quit 0\nend startUp\n'


def noise(n, seed):
    out, x = bytearray(), seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(x >> 16 & 0xFF)
    return bytes(out)


V1 = {'readme.txt': b'version 1\n', 'docs/guide.txt': b'guide\n' * 50, 'docs/old/notes.txt': b'old notes\n',
      'bin/tool.dat': noise(40000, 1), 'dropped.txt': b'only in version 1\n'}
V2 = {'readme.txt': b'version 2\n', 'docs/guide.txt': b'guide\n' * 50, 'bin/tool.dat': noise(50000, 2),
      'bin/new.dat': noise(3000, 3), 'extra/deep/more.txt': b'more\n'}


def tree(folder):
    """{relative name: bytes, folder/: None} of everything under the folder."""
    out = {}
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        for d in dirs:
            out[os.path.normpath(os.path.join(rel, d)) + '/'] = None
        for f in files:
            with open(os.path.join(base, f), 'rb') as h:
                out[os.path.normpath(os.path.join(rel, f))] = h.read()
    return out


def digest(data):
    """The install list's digest of a file: the SHA-1 of the SHA-1s of its 4 MB pieces."""
    pieces = [data[i:i + (4 << 20)] for i in range(0, len(data), 4 << 20)]
    return hashlib.sha1(b''.join(hashlib.sha1(p).digest() for p in pieces)).hexdigest()


def wine_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


class Locker:
    """Another program holding a file open (without delete sharing) until released."""
    def __init__(self, args, program, path):
        env = dict(os.environ, WINEPREFIX=os.environ['QK_WINE_PREFIX'], WINEARCH='win32', WINEDEBUG='-all')
        self.release_file = os.path.join(args.work, 'release')
        if os.path.exists(self.release_file):
            os.remove(self.release_file)
        self.p = subprocess.Popen(['wine', program, '-ui', wine_path(path), wine_path(self.release_file)],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  env=env)
        self.ok = self.p.stdout.readline().strip() == b'locked' and self.p.poll() is None

    def release(self):
        open(self.release_file, 'w').close()
        self.p.wait(timeout=60)


def main():
    args = e2e_support.arguments()
    os.environ.setdefault('QK_WINE_PREFIX', os.path.join(os.path.dirname(args.engine), 'wineprefix'))
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(args.work)
    checks = e2e_support.Checks()
    check = checks
    run = lambda program, *rest: e2e_support.run(args.emulator, program, *rest, cwd=args.work)

    def pack(name, files):
        payload = w('payload-' + name)
        for rel, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(payload, rel)), exist_ok=True)
            with open(os.path.join(payload, rel), 'wb') as f:
                f.write(data)
        rc, out = run(args.packer, '--engine', args.engine, '--stack',
                      os.path.join(ROOT, 'examples', 'installer', 'Installer.qks'), '--payload', payload,
                      '--uninstaller', 'uninstall.exe', '--output', w(name + '.exe'))
        if rc != 0:
            sys.exit('packing %s failed: %s' % (name, out))
        return w(name + '.exe')

    def installed(files):
        names = {'uninstall.exe', 'install-list.txt'}
        for rel in files:
            parts = rel.split('/')
            names.update('/'.join(parts[:i]) + '/' for i in range(1, len(parts)))
        return names | set(files)

    def registry(name):
        rc, out = run('reg', 'query', KEY, '/v', name)
        for line in out.splitlines():
            fields = line.split(None, 2)
            if len(fields) == 3 and fields[0] == name:
                return fields[1], fields[2].strip()
        return None

    v1, v2 = pack('v1', V1), pack('v2', V2)
    locker = w('locker.exe')
    with open(w('locker.qks'), 'w') as f:
        f.write(LOCKER)
    os.makedirs(w('empty'))
    rc, out = run(args.packer, '--engine', args.engine, '--stack', 'locker.qks', '--payload', 'empty',
                  '--output', locker)
    check(rc == 0, 'packing the locker: %s' % out)
    run('reg', 'delete', KEY, '/f')
    target = w('Program Files', 'Quenlark Demo')
    target_arg = wine_path(target)

    # Any argument the installer does not know shows the usage and installs nothing.
    for unknown in (['/?'], ['-h'], ['--help'], ['/X'], ['/S', '--silent']):
        rc, out = run(v1, '-ui', *unknown)
        check(rc == 1 and 'usage' in out and not os.path.exists(target),
              '%s shows the usage: %d %s' % (unknown, rc, out))

    # An unquoted /D= with spaces arrives in pieces; the folder and its parents are made.
    rc, out = run(v1, '-ui', '/S', *('/D=' + target_arg).split(' '))
    check(rc == 0, 'install v1: exit %d: %s' % (rc, out))
    got = tree(target)
    check(set(got) == installed(V1), 'v1 tree: %r' % sorted(got))
    check(all(got.get(k) == v for k, v in V1.items()), 'v1 contents')
    check(len(got.get('uninstall.exe') or b'') < os.path.getsize(v1), 'the uninstaller is smaller than the installer')
    string = registry('UninstallString')
    windows_target = target_arg
    check(string == ('REG_SZ', '"%s\\uninstall.exe" /U "/D=%s"' % (windows_target, windows_target)),
          'UninstallString %r' % (string,))
    check(registry('QuietUninstallString') == ('REG_SZ', '"%s\\uninstall.exe" /U /S "/D=%s"' %
                                                (windows_target, windows_target)), 'QuietUninstallString')
    check(registry('DisplayVersion') == ('REG_SZ', '1.0') and registry('Publisher') == ('REG_SZ', 'Quenlark'),
          'DisplayVersion and Publisher')
    size = registry('EstimatedSize')
    expected_kb = (sum(len(v) for v in V1.values()) + len(got['uninstall.exe']) + 1023) // 1024
    check(size is not None and size[0] == 'REG_DWORD' and int(size[1], 16) == expected_kb,
          'EstimatedSize %r, %d KB expected' % (size, expected_kb))

    # The uninstaller without /U shows its usage and removes nothing.
    for extra in ([], ['/?']):
        rc, out = run(os.path.join(target, 'uninstall.exe'), '-ui', *extra)
        check(rc == 1 and 'usage' in out and tree(target) == got, 'uninstaller %r: exit %d: %s' % (extra, rc, out))

    # Failures midway leave the earlier install as it was.
    before = tree(target)
    subprocess.run(['chattr', '+i', os.path.join(target, 'bin')], check=True)
    try:
        rc, out = run(v2, '-ui', '/S', '/D=' + target_arg)
    finally:
        subprocess.run(['chattr', '-i', os.path.join(target, 'bin')], check=True)
    check(rc == 3 and 'nothing was changed' in out, 'read-only subfolder: exit %d: %s' % (rc, out))
    check(tree(target) == before, 'read-only subfolder: the tree changed: %r' % sorted(set(tree(target)) ^ set(before)))

    lock = Locker(args, locker, os.path.join(target, 'readme.txt'))
    check(lock.ok, 'the locker did not lock')
    try:
        rc, out = run(v2, '-ui', '/S', '/D=' + target_arg)
    finally:
        lock.release()
    check(rc == 3 and 'readme.txt' in out, 'locked destination: exit %d: %s' % (rc, out))
    check(tree(target) == before, 'locked destination: the tree changed: %r' % sorted(set(tree(target)) ^ set(before)))

    # A disk too small for the payload: refused by the free-space check, or (under Wine, which
    # answers the free space of the drive's root, not of a file system mounted inside it)
    # rolled back when the disk fills; either way nothing stays.
    full = w('full')
    os.makedirs(full)
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', full],
                             capture_output=True).returncode == 0
    if mounted:
        try:
            big = pack('big', {'big.dat': noise(1500000, 4)})
            rc, out = run(big, '-ui', '/S', '/D=' + wine_path(os.path.join(full, 'app')))
            check((rc == 5 and 'not enough free space' in out) or (rc == 3 and 'nothing was changed' in out),
                  'full target: exit %d: %s' % (rc, out))
            check(os.listdir(full) == [], 'full target: written %r' % os.listdir(full))
        finally:
            subprocess.run(['umount', full])
    else:
        print('tmpfs cannot be mounted here: the full-target case did not run')

    # The upgrade removes what version 2 no longer ships, folders included.
    rc, out = run(v2, '-ui', '/S', '/D=' + target_arg)
    check(rc == 0, 'upgrade: exit %d: %s' % (rc, out))
    got = tree(target)
    check(set(got) == installed(V2), 'v2 tree: %r' % sorted(got))
    check(all(got.get(k) == v for k, v in V2.items()), 'v2 contents')

    # The registry's uninstall string through cmd; a file held open stays, the rest goes.
    with open(w('uninstall.bat'), 'w') as f:
        f.write('@%s\r\n' % registry('UninstallString')[1])
    lock = Locker(args, locker, os.path.join(target, 'docs', 'guide.txt'))
    try:
        rc, out = run('cmd', '/c', wine_path(w('uninstall.bat')))
    finally:
        lock.release()
    left = set(tree(target))
    check(rc == 4 and 'guide.txt' in out, 'uninstall with a file held open: exit %d: %s' % (rc, out))
    check(left == {'docs/', 'docs/guide.txt', 'uninstall.exe', 'install-list.txt'},
          'left after the interrupted uninstall: %r' % sorted(left))
    check(registry('UninstallString') is not None, 'the key went before the uninstall finished')

    # A rerun without /D finishes in the uninstaller's own folder. It runs as a copy in the
    # temporary folder, which removes the uninstaller and the emptied folder once the
    # original has ended, and goes itself when it ends: nothing is left, nothing is marked
    # for the next start.
    temp_copies = lambda: glob.glob(os.path.join(os.environ['QK_WINE_PREFIX'], 'drive_c', 'users', '*', '**',
                                                 '~qk*-uninstall.exe'), recursive=True)
    before_copies = set(temp_copies())
    rc, out = run(os.path.join(target, 'uninstall.exe'), '-ui', '/U')
    check(rc == 0 and 'removed' in out, 'rerun: exit %d: %s' % (rc, out))
    check(registry('UninstallString') is None, 'the uninstall key is still there')
    deadline = time.monotonic() + 60
    while (os.path.exists(target) or set(temp_copies()) - before_copies) and time.monotonic() < deadline:
        time.sleep(0.05)
    check(not os.path.exists(target), 'left after the rerun: %r' % (sorted(tree(target)) if os.path.exists(target) else None))
    check(not set(temp_copies()) - before_copies, 'the temporary copy stays: %r' % sorted(temp_copies()))
    rc, pending = run('reg', 'query', r'HKLM\System\CurrentControlSet\Control\Session Manager', '/v',
                      'PendingFileRenameOperations')
    check(target_arg.lower() not in pending.lower(), 'pending deletes of the removed folder: %r' % pending)
    trusted_lists(args, w, run, check, v1, v2)
    console_report(args, w, check, v1)
    return checks.report()


def console_report(args, w, check, v1):
    """On a console the report is written in the console's code page, which Wine's console
    shows on the terminal (a pseudo-terminal here, UTF-8): a folder's accents arrive as they
    are. Through a pipe the report stays in the native set (Windows-1252)."""
    folder = w('Dossier \u00e9t\u00e9')
    env = dict(os.environ, WINEPREFIX=os.environ['QK_WINE_PREFIX'], WINEARCH='win32', WINEDEBUG='-all',
               LANG='C.UTF-8', LC_ALL='C.UTF-8')
    pid, fd = pty.fork()
    if pid == 0:
        # A terminal wide enough that the console wraps no line of the report.
        fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack('HHHH', 50, 1000, 0, 0))
        os.execvpe('wine', ['wine', v1, '-ui', '/S', '/D=' + wine_path(folder)], env)
    out, end = b'', time.time() + 120
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                piece = os.read(fd, 4096)
            except OSError:
                break
            if not piece:
                break
            out += piece
    os.close(fd)
    status = os.waitpid(pid, 0)[1]
    # Without the console's cursor and line controls.
    text = re.sub(r'\x1b\[[0-9;?]*[A-Za-z]', '', out.decode('utf-8', 'replace')).replace('\r', '')
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 and
          ('installed 6 files into ' in text and 'Dossier \u00e9t\u00e9' in text),
          'the report on a console: status %s: %r' % (status, text))
    piped = subprocess.run(['wine', os.path.join(folder, 'uninstall.exe'), '-ui', '/U', '/S', '/D=' + wine_path(folder)],
                           env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=300)
    check(piped.returncode == 0 and b'removed 5 files from ' in piped.stdout and
          'Dossier \u00e9t\u00e9'.encode('cp1252') in piped.stdout,
          'the report through a pipe: exit %d: %r' % (piped.returncode, piped.stdout))


def trusted_lists(args, w, run, check, v1, v2):
    """Install lists that this product did not write, or that were changed, cut short or
    point outside the folder, remove nothing they should not."""
    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)

    # A folder of another program's, with its own install-list.txt naming a file of the user's
    # and one outside the folder: the install leaves both where they are.
    foreign = w('foreign', 'app')
    write(os.path.join(foreign, 'precious.doc'), b'the user\'s\n')
    write(w('foreign', 'outside.txt'), b'outside\n')
    write(os.path.join(foreign, 'install-list.txt'), b'precious.doc\r\n../outside.txt\r\n')
    rc, out = run(v1, '-ui', '/S', '/D=' + wine_path(foreign))
    check(rc == 0 and 'removed' not in out.split('\n')[0] and 'not used' in out,
          'foreign list: exit %d: %s' % (rc, out))
    check(os.path.exists(os.path.join(foreign, 'precious.doc')) and os.path.exists(w('foreign', 'outside.txt')),
          'foreign list: a file it named was removed: %s' % out)

    # The product's own list, tampered with: a record of a file outside the folder (with the
    # right size and digest), a file the user changed since; both stay, the rest goes.
    own = w('tampered', 'app')
    outside = w('tampered', 'outside.txt')
    write(outside, b'outside\n')
    rc, out = run(v1, '-ui', '/S', '/D=' + wine_path(own))
    check(rc == 0, 'tampered: install: exit %d: %s' % (rc, out))
    lines = open(os.path.join(own, 'install-list.txt'), 'rb').read().decode('utf-8').splitlines()
    check(lines and lines[0].startswith('product\t') and lines[-1] == 'end\t%d' % (len(lines) - 2),
          'the list has no product line or end line: %r' % lines)
    body = lines[1:-1] + ['../outside.txt\t%d\t%s' % (len(b'outside\n'), digest(b'outside\n'))]
    text = '\n'.join([lines[0]] + body + ['end\t%d' % len(body)]) + '\n'
    write(os.path.join(own, 'install-list.txt'), text.encode())
    write(os.path.join(own, 'readme.txt'), b'changed by the user\n')
    rc, out = run(os.path.join(own, 'uninstall.exe'), '-ui', '/U', '/D=' + wine_path(own))
    check(rc == 0 and 'kept readme.txt' in out, 'tampered: uninstall: exit %d: %s' % (rc, out))
    check(os.path.exists(outside), 'tampered: the file outside the folder was removed')
    # The uninstaller goes too (its copy removes it); the folder stays, not empty.
    check(sorted(tree(own)) == ['readme.txt'], 'tampered: left %r' % sorted(tree(own)))

    # An upgrade keeps a file of the earlier version that the user changed.
    upgraded = w('upgraded')
    rc, out = run(v1, '-ui', '/S', '/D=' + wine_path(upgraded))
    write(os.path.join(upgraded, 'dropped.txt'), b'my notes now\n')
    rc, out = run(v2, '-ui', '/S', '/D=' + wine_path(upgraded))
    check(rc == 0 and 'kept dropped.txt' in out, 'upgrade over a changed file: exit %d: %s' % (rc, out))
    check(open(os.path.join(upgraded, 'dropped.txt'), 'rb').read() == b'my notes now\n',
          'upgrade: the changed file of the earlier version was removed')
    check(not os.path.exists(os.path.join(upgraded, 'docs', 'old', 'notes.txt')),
          'upgrade: an unchanged dropped file stayed')

    # A read-only file replaced by the upgrade: Windows refuses to remove the old one moved
    # aside, so the report names it and it is marked to go when the system next starts.
    held = w('read-only')
    rc, out = run(v1, '-ui', '/S', '/D=' + wine_path(held))
    os.chmod(os.path.join(held, 'readme.txt'), 0o444)
    rc, out = run(v2, '-ui', '/S', '/D=' + wine_path(held))
    check(rc == 0 and 'readme.txt.~qkold' in out and 'when the system next starts' in out,
          'read-only file replaced: exit %d: %s' % (rc, out))
    check(open(os.path.join(held, 'readme.txt'), 'rb').read() == V2['readme.txt'], 'read-only file: not replaced')
    rc, pending = run('reg', 'query', r'HKLM\System\CurrentControlSet\Control\Session Manager', '/v',
                      'PendingFileRenameOperations')
    check('readme.txt.~qkold' in pending, 'read-only file: its old copy is not marked for removal: %s' % pending)

    # A list cut short, and one of another product: the uninstaller removes nothing.
    for name, change in (('truncated', lambda t: t[:len(t) // 2]),
                         ('other product', lambda t: t.replace(b'Quenlark Demo', b'Another Program', 1))):
        folder = w('cut', name)
        rc, out = run(v1, '-ui', '/S', '/D=' + wine_path(folder))
        path = os.path.join(folder, 'install-list.txt')
        write(path, change(open(path, 'rb').read()))
        before = tree(folder)
        rc, out = run(os.path.join(folder, 'uninstall.exe'), '-ui', '/U', '/D=' + wine_path(folder))
        check(rc == 7 and 'nothing was removed' in out, '%s list: exit %d: %s' % (name, rc, out))
        check(tree(folder) == before, '%s list: the folder changed' % name)


sys.exit(main())
