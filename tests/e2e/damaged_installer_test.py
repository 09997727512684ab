#!/usr/bin/env python3
"""Hostile and damaged installers end to end, under Wine. Payload archives made by Python's
zipfile with names that would leave the target are refused when opened, with nothing
written; an installer with a flipped byte or cut inside its capsule, payload data or payload
directory stops at start-up with "installer corrupted" before any file is written; the same
damage with the image checksum made good again is caught by the archive's own checks; an
install killed in the middle of an entry leaves a partial file that the rerun removes."""
import io, os, shutil, struct, sys, time, zipfile

import e2e_support

# $1 the target folder; $2 a payload file to open instead of the embedded one; $3 "kill":
# the process kills itself while the big entry is being written.
PROJECT = r'''script "Installer"
local sKill

on startUp
  put $3 is "kill" into sKill
  if $3 is "locked" then
    -- Held open by the Files module, which shares reading and writing but not deleting.
    open file ($1 & "/data.bin") for read
  end if
  if $2 is not empty then
    _internal payload open $2
  else
    _internal payload open
  end if
  put "open:" & the result
  if the result is not empty then quit
  _internal payload list
  put it into tEntries
  set the itemDelimiter to numToChar(4)
  repeat for each item tEntry in tEntries
    if tEntry ends with "/" then
      create folder $1 & "/" & tEntry
    else
      _internal payload extract tEntry to ($1 & "/" & tEntry)
      put "extract:" & tEntry & ":" & the result
    end if
  end repeat
  _internal payload close
  put "done"
  quit
end startUp

on payloadProgress pName, pDone, pTotal
  if $3 is "close" and pName is "big.bin" and pDone > 100000 then
    _internal payload close
    put "closed:" & pDone
  end if
  if sKill and pName is "big.bin" and pDone > 100000 then
    get shell("taskkill /f /pid " & the processId)
  end if
end payloadProgress
'''

HOSTILE = ['../x', '..\\x', 'sub/../../x', '/x', 'C:/x', 'C:x', 'con', 'a:b', 'x.', 'x ', 'sub/aux.txt', 'tab\tx']


def payload_files():
    big = bytes((i * 40503 >> 7 ^ i >> 11) & 0xFF for i in range(3000000))
    return {'readme.txt': b'hello\n' * 100, 'data.bin': bytes(range(256)) * 800, 'big.bin': big}


def hostile_zip(path, name):
    """A good entry, then the hostile one, as zipfile writes them; the name is checked in the
    raw bytes, since the test is worthless if a writer cleaned it."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('fine.txt', b'fine\n')
        z.writestr(zipfile.ZipInfo(name), b'planted\n')
    raw = buf.getvalue()
    with open(path, 'wb') as f:
        f.write(raw)
    return name.encode('latin-1') in raw


def pe_checksum_fixed(image):
    """The image with its checksum field recomputed (damage the checksum cannot see)."""
    _, field, _ = e2e_support.sections(bytes(image))
    data = bytearray(image)
    data[field:field + 4] = b'\0\0\0\0'
    padded = bytes(data) + (b'\0' if len(data) % 2 else b'')
    total = sum(w for (w,) in struct.iter_unpack('<H', padded))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    data[field:field + 4] = struct.pack('<I', (total + len(image)) & 0xFFFFFFFF)
    return data


def listing(folder):
    out = []
    for root, dirs, files in os.walk(folder):
        out += [os.path.relpath(os.path.join(root, n), folder) for n in dirs + files]
    return sorted(out)


def main():
    args = e2e_support.arguments()
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(w('payload'))
    files = payload_files()
    # Old modification times, two seconds apart, that the install must keep.
    for k, (name, body) in enumerate(files.items()):
        with open(w('payload', name), 'wb') as f:
            f.write(body)
        stamp = time.mktime((2020, 6, 1, 12, 0, 2 * k, 0, 0, -1))
        os.utime(w('payload', name), (stamp, stamp))
    with open(w('main.qks'), 'w') as f:
        f.write(PROJECT)
    check = e2e_support.Checks()
    rc, out = e2e_support.run(args.emulator, args.packer, '--engine', args.engine, '--stack', 'main.qks',
                              '--payload', 'payload', '--output', 'installer.exe', cwd=args.work)
    check(rc == 0, 'pack: %s' % out)
    native = (lambda p: 'Z:' + p) if args.emulator else (lambda p: p)

    def install(exe, *rest, fresh=True):
        # The target sits one level down, so that a name escaping it would land in w('box').
        if fresh:
            shutil.rmtree(w('box'), ignore_errors=True)
            os.makedirs(w('box', 'target'))
        rc, out = e2e_support.run(args.emulator, exe, '-ui', native(w('box', 'target')), *rest, cwd=args.work)
        return rc, out.replace('\r', '').split('\n')

    rc, lines = install(w('installer.exe'))
    check('done' in lines and all('extract:%s:' % n in lines for n in files), 'the good installer: %r' % lines)
    for name, body in files.items():
        check(open(w('box', 'target', name), 'rb').read() == body, 'installed %s' % name)
    image = open(w('installer.exe'), 'rb').read()
    found, _, raw = e2e_support.sections(image)
    # The installed files keep the entries' modification times (local time, 2-second steps).
    word = struct.unpack_from('<I', found['.payload'], 0)[0]
    with zipfile.ZipFile(io.BytesIO(found['.payload'][4:4 + word])) as z:
        for info in z.infolist():
            stamp = time.mktime(info.date_time + (0, 0, -1))
            got = os.path.getmtime(w('box', 'target', info.filename))
            check(abs(got - stamp) <= 2, '%s: modified %s, entry says %s' % (info.filename, time.ctime(got), time.ctime(stamp)))

    # Hostile names: the open fails, naming the entry; nothing at all is written.
    for name in HOSTILE:
        zip_path = w('hostile.zip')
        if not hostile_zip(zip_path, name):
            check(False, 'zipfile kept the name %r' % name)
            continue
        rc, lines = install(w('installer.exe'), native(zip_path))
        opened = [l for l in lines if l.startswith('open:')]
        check(opened == ['open:could not open payload: unsafe entry name "%s"' % name], '%r refused: %r' % (name, lines))
        check(listing(w('box')) == ['target'], '%r: nothing written: %r' % (name, listing(w('box'))))

    archive_at = raw['.payload'] + 4
    archive = found['.payload'][4:]
    directory_at = archive_at + archive.find(b'PK\x01\x02')
    name_at = archive.find(b'data.bin')  # its local header's name
    n, e = struct.unpack_from('<HH', archive, name_at - 4)
    data_at = archive_at + name_at + n + e + 100
    capsule_at = raw['.project'] + 40
    damage = {
        'a flipped directory name': ('flip', directory_at + 46 + 2),
        'a flipped data byte': ('flip', data_at),
        'a flipped capsule byte': ('flip', capsule_at),
        'a cut inside the capsule': ('cut', capsule_at),
        'a cut inside the payload data': ('cut', data_at),
        'a cut inside the directory': ('cut', directory_at + 10),
        # Within the last section's padding: the loader still maps it, the installer does not.
        'a cut in the last section\'s padding': ('cut', len(image) - 16),
    }
    for what, (how, at) in damage.items():
        damaged = bytearray(image)
        if how == 'flip':
            damaged[at] ^= 0x20
        else:
            del damaged[at:]
        with open(w('damaged.exe'), 'wb') as f:
            f.write(damaged)
        rc, lines = install(w('damaged.exe'))
        # A cut that takes away part of a section makes the system's loader refuse the image
        # before the installer runs; any other damage reaches the installer's own check.
        refused = how == 'cut' and any('Bad EXE format' in l for l in lines)
        check(rc != 0 and ('Initialization Error: installer corrupted' in lines or refused),
              '%s: %d %r' % (what, rc, lines))
        check(listing(w('box')) == ['target'], '%s: nothing written: %r' % (what, listing(w('box'))))

    # The same flips behind a checksum made good: the archive's own checks refuse them.
    for what, at, expect in (('directory name', directory_at + 46 + 2, 'open:could not open payload'),
                             ('data byte', data_at, 'extract:data.bin:extract failed: damaged entry')):
        damaged = bytearray(image)
        damaged[at] ^= 0x20
        with open(w('resummed.exe'), 'wb') as f:
            f.write(pe_checksum_fixed(damaged))
        rc, lines = install(w('resummed.exe'))
        check(expect in lines, 'resummed %s: %r' % (what, lines))
        left = listing(w('box', 'target'))
        check('data.bin' not in left and not any('partial' in n for n in left), 'resummed %s left %r' % (what, left))

    # A progress handler that closes the payload: that extraction stops cleanly, the archive
    # is freed once it has ended, and the next extractions find no payload.
    rc, lines = install(w('installer.exe'), '', 'close')
    check(rc == 0 and 'done' in lines, 'closing install finished: %d %r' % (rc, lines))
    check('extract:big.bin:payload not open' in lines and 'extract:data.bin:payload not open' in lines,
          'extractions after the close: %r' % lines)
    check(len([l for l in lines if l.startswith('closed:')]) == 1, 'one piece after the close: %r' % lines)
    check(listing(w('box', 'target')) == [], 'nothing left by the closed extraction: %r' % listing(w('box', 'target')))

    # A destination held open: its replacement fails with its own text, the file stays as it
    # was and no partial file is left; the others install.
    rc, lines = install(w('installer.exe'))
    with open(w('box', 'target', 'data.bin'), 'wb') as f:
        f.write(b'the old data')
    rc, lines = install(w('installer.exe'), '', 'locked', fresh=False)
    check('extract:data.bin:extract failed: destination in use' in lines, 'locked destination: %r' % lines)
    check(open(w('box', 'target', 'data.bin'), 'rb').read() == b'the old data', 'the locked file is unchanged')
    check(listing(w('box', 'target')) == sorted(files), 'nothing beside the locked file: %r' % listing(w('box', 'target')))

    # Killed while writing big.bin: its partial file stays; the rerun replaces it and leaves none.
    rc, lines = install(w('installer.exe'), '', 'kill')
    check('done' not in lines, 'the killed install did not finish: %r' % lines)
    left = listing(w('box', 'target'))
    check('big.bin.~0.partial' in left and 'big.bin' not in left, 'killed install left its partial file: %r' % left)
    rc, lines = install(w('installer.exe'), fresh=False)
    check('done' in lines, 'the rerun finished: %r' % lines)
    check(listing(w('box', 'target')) == sorted(files), 'after the rerun: %r' % listing(w('box', 'target')))
    check(open(w('box', 'target', 'big.bin'), 'rb').read() == files['big.bin'], 'the rerun installed big.bin whole')
    return check.report()


sys.exit(main())
