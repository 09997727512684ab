#!/usr/bin/env python3
"""The payload commands end to end, under Wine: an installer packed with a payload of text,
binary, empty and nested entries runs a main stack whose "startUp" opens, lists, describes
and extracts the payload with "_internal", into `it` and into files, and reports on standard
output; the files must equal the payload's. A payload damaged after packing must fail its
extraction and leave no file behind."""
import os, shutil, struct, sys, zlib

import e2e_support

PROJECT = r'''script "Installer"
on startUp
  _internal payload open
  put "open:" & the result
  _internal payload list
  put "list:" & it
  _internal payload describe "readme.txt"
  put "describe:" & it
  _internal payload extract "readme.txt"
  put "text:" & it & "|" & the result
  _internal payload extract "nested/data.bin" to ($1 & "/data.bin")
  put "file:" & the result
  _internal payload extract "nested/empty.dat" to ($1 & "/empty.dat")
  put "empty:" & the result
  _internal payload extract "nested/big.bin" to ($1 & "/big.bin")
  put "big:" & the result
  _internal payload extract "missing" to ($1 & "/missing.bin")
  put "missing:" & the result
  _internal scheduleDelete ($1 & "/empty.dat")
  put "scheduled:" & the result
  _internal scheduleDelete ($1 & "/no-such-file")
  put "unscheduled:" & the result
  _internal canDeleteFile ($1 & "/data.bin")
  put "deletable:" & the result
  _internal payload open
  put "again:" & the result
  _internal listTasksWithModule "C:\no\such\module.dll"
  put "tasks:" & the result
  _internal listTasksWithModule "C:\windows\system32\KERNEL32.dll"
  put "kernel32:" & the result
  _internal payload close
  _internal payload list
  put "closed:" & the result
  quit
end startUp

on payloadProgress pName, pDone, pTotal
  put "progress:" & pName & "," & pDone & "," & pTotal
end payloadProgress
'''

def main():
    args = e2e_support.arguments()
    w = lambda *p: os.path.join(args.work, *p)
    os.makedirs(w('payload', 'nested'))
    os.makedirs(w('out'))
    data = bytes((i * 2654435761 >> 13) & 0xFF for i in range(200000))
    # Larger than the writer's region: inflated while a thread writes.
    big = bytes((i * 40503 >> 7 ^ i >> 11) & 0xFF for i in range(1500000))
    files = {'readme.txt': b'hello\n', 'nested/data.bin': data, 'nested/empty.dat': b'', 'nested/big.bin': big}
    for name, body in files.items():
        with open(w('payload', *name.split('/')), 'wb') as f:
            f.write(body)
    with open(w('main.qks'), 'w') as f:
        f.write(PROJECT)
    check = e2e_support.Checks()
    rc, out = e2e_support.run(args.emulator, args.packer, '--engine', args.engine, '--stack', 'main.qks',
                              '--payload', 'payload', '--output', 'installer.exe', cwd=args.work)
    check(rc == 0, 'pack: %s' % out)
    target = 'Z:' + w('out') if args.emulator else w('out')
    rc, out = e2e_support.run(args.emulator, w('installer.exe'), '-ui', target, cwd=args.work)
    lines = out.replace('\r', '').split('\n')
    check(rc == 0, 'installer exit %d: %s' % (rc, out))
    expect = ['open:', 'list:' + '\x04'.join(['nested/', 'nested/big.bin', 'nested/data.bin', 'nested/empty.dat',
                                               'readme.txt']),
              'describe:,%u,6,,8,' % zlib.crc32(b'hello\n'), 'text:hello', '|',
              'file:', 'empty:', 'big:', 'missing:extract failed: no such entry', 'deletable:true', 'scheduled:true', 'unscheduled:false',
              # A second open does nothing: the result stays what the probe left.
              'again:true', 'closed:payload not open']
    for line in expect:
        check(line in lines, 'line %r in %r' % (line, lines))
    check('tasks:' in lines, 'no process has that module')
    kernel32 = [l for l in lines if l.startswith('kernel32:')]
    check(kernel32 and any(l.lower().endswith('installer.exe,') or 'installer.exe,' in l.lower() for l in out.lower().split('\n')),
          'the installer itself has kernel32 loaded: %r' % kernel32)
    progress = [l for l in lines if l.startswith('progress:nested/data.bin,')]
    check(len(progress) == 4 and progress[-1] == 'progress:nested/data.bin,200000,200000',
          'progress in pieces of 64 KiB: %r' % progress)
    check('progress:readme.txt,6,6' in lines and 'progress:nested/empty.dat,0,0' in lines, 'progress of small entries')
    big_progress = ['progress:nested/big.bin,%d,1500000' % min(n * 65536, 1500000) for n in range(1, 24)]
    check([l for l in lines if l.startswith('progress:nested/big.bin,')] == big_progress,
          'progress of the big entry in order, in pieces of 64 KiB')
    check(open(w('out', 'data.bin'), 'rb').read() == data, 'extracted file equals the payload')
    check(open(w('out', 'big.bin'), 'rb').read() == big, 'the big extracted file equals the payload')
    check(os.path.getsize(w('out', 'empty.dat')) == 0, 'empty entry makes an empty file')
    check(sorted(os.listdir(w('out'))) == ['big.bin', 'data.bin', 'empty.dat'], 'nothing else in the target: %r' % os.listdir(w('out')))
    # The scheduled delete is the system's: a pending delete of that file in the registry.
    if args.emulator:
        rc, pending = e2e_support.run(args.emulator, 'reg', 'query',
                                      r'HKLM\System\CurrentControlSet\Control\Session Manager', '/v',
                                      'PendingFileRenameOperations')
        check('empty.dat' in pending and 'no-such-file' not in pending, 'pending delete: %r' % pending)

    # Damage the deflated data of nested/data.bin inside the packed installer.
    image = bytearray(open(w('installer.exe'), 'rb').read())
    found, _, raw = e2e_support.sections(bytes(image), in_file=True)
    payload_at = raw['.payload'] + 4
    archive = found['.payload'][4:]
    name_at = archive.find(b'nested/data.bin')
    n, e = struct.unpack_from('<HH', archive, name_at - 4)
    data_at = name_at + n + e
    image[payload_at + data_at + 1000] ^= 0xFF
    # The big entry late in its data: several regions are written before the damage shows.
    name_at = archive.find(b'nested/big.bin')
    n, e = struct.unpack_from('<HH', archive, name_at - 4)
    compressed = struct.unpack_from('<I', archive, name_at - 12)[0]
    image[payload_at + name_at + n + e + compressed * 3 // 4] ^= 0xFF
    # Damage the checksum cannot see (made good again): the entries' own CRC-32 catches it.
    _, field, _ = e2e_support.sections(bytes(image))
    image[field:field + 4] = b'\0\0\0\0'
    words = bytes(image) + (b'\0' if len(image) % 2 else b'')
    total = sum(v for (v,) in struct.iter_unpack('<H', words))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    image[field:field + 4] = struct.pack('<I', total + len(image))
    with open(w('damaged.exe'), 'wb') as f:
        f.write(image)
    shutil.rmtree(w('out')); os.makedirs(w('out'))
    rc, out = e2e_support.run(args.emulator, w('damaged.exe'), '-ui', target, cwd=args.work)
    lines = out.replace('\r', '').split('\n')
    check('file:extract failed: damaged entry' in lines, 'damaged entry fails: %r' % lines)
    check('big:extract failed: damaged entry' in lines, 'damaged big entry fails: %r' % lines)
    check(not os.path.exists(w('out', 'data.bin')), 'no damaged file left behind')
    check(not os.path.exists(w('out', 'big.bin')), 'no damaged big file left behind')
    check([n for n in os.listdir(w('out')) if n != 'empty.dat'] == [], 'no partial file: %r' % os.listdir(w('out')))
    return check.report()

sys.exit(main())
