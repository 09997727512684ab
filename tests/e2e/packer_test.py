#!/usr/bin/env python3
"""The packer and the installer's start-up end to end, under Wine: packs the engine with a
script-only main stack, a start-up script and a payload folder, reads the installer back
with Python's own zlib, hashlib and zipfile (independent of the engine's readers): the PE
sections and their size words, the capsule's framing and digest, the payload's entries;
then runs the installers, whose main stack gets "startUp". Bad input must fail with a
message and leave no file behind."""
import hashlib, os, shutil, struct, subprocess, sys, zipfile, zlib

import pefile

import e2e_support

def run(args, packer, *rest):
    return e2e_support.run(args.emulator, packer, *rest, cwd=args.work)

def sections(image):
    found, field, _ = e2e_support.sections(image)
    return found, field

def pe_checksum(image, field):
    data = bytearray(image)
    data[field:field + 4] = b'\0\0\0\0'
    if len(data) % 2:
        data += b'\0'
    total = 0
    for (word,) in struct.iter_unpack('<H', bytes(data)):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total & 0xFFFF) + len(image)

def capsule_sections(capsule):
    assert len(capsule) % 4 == 0 and capsule[-4:] == b'\0\0\0\0'
    inflated = zlib.decompressobj(-15).decompress(capsule[:-4])
    found, at = [], 0
    while at < len(inflated):
        word = struct.unpack_from('>I', inflated, at)[0]
        kind, length, head = (word >> 24) & 0x7F, word & 0xFFFFFF, 4
        if word & 0x80000000:
            w2 = struct.unpack_from('>I', inflated, at + 4)[0]
            kind, length, head = kind | (w2 >> 8) << 7, length | (w2 & 0xFF) << 24, 8
        data = inflated[at + head:at + head + length]
        if kind == 2:
            assert data == hashlib.md5(inflated[:at]).digest(), 'digest'
        found.append((kind, data))
        at += head + (length + 3) // 4 * 4
        if kind == 0:
            break
    assert at == len(inflated), 'bytes after the end section'
    return found

def main():
    args = e2e_support.arguments()
    os.makedirs(os.path.join(args.work, 'payload', 'nested', 'deeper'))
    w = lambda *p: os.path.join(args.work, *p)
    with open(w('main.qks'), 'w') as f:
        f.write('script "Installer"\non startUp\n  put "installing"\n  quit\nend startUp\n')
    with open(w('startup.txt'), 'w', encoding='utf-8') as f:
        f.write('put "caf\u00e9"\n')
    with open(w('broken.qks'), 'w') as f:
        f.write('script "Broken"\non startUp\n  put 1 +\nend startUp\n')
    with open(w('garbage.qks'), 'wb') as f:
        f.write(b'\x00\x01 this is no stack')
    files = {'readme.txt': b'hello\n', 'nested/empty.dat': b'',
             'nested/deeper/data.bin': bytes((i * 7919) & 0xFF for i in range(300000)),
             'nested/caf\u00e9.txt': b'accent\n'}
    for name, data in files.items():
        with open(w('payload', *name.split('/')), 'wb') as f:
            f.write(data)
    failures = []
    def check(cond, what):
        if not cond:
            failures.append(what)

    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--startup', 'startup.txt',
                  '--payload', 'payload', '--output', 'installer.exe')
    check(rc == 0, 'pack: exit %d: %s' % (rc, out))
    if rc == 0:
        image = open(w('installer.exe'), 'rb').read()
        secs, field = sections(image)
        check(struct.unpack_from('<I', image, field)[0] == pe_checksum(image, field), 'PE checksum')
        project = secs.get('.project', b'')
        payload = e2e_support.sections(image, in_file=True)[0].get('.payload', b'')
        size = struct.unpack_from('<I', project)[0]
        check(size == len(project) and size > 16, '.project size word counts itself')
        kinds = capsule_sections(project[4:size])
        check([k for k, _ in kinds] == [1, 3, 8, 2, 0], 'capsule sections %r' % [k for k, _ in kinds])
        check(kinds[1][1][:4] == b'SFLN' or kinds[1][1][:2] == b'#!', 'main stack is a binary stack file: %r' % kinds[1][1][:16])
        check(kinds[2][1] == 'put "caf\u00e9"\n'.encode('cp1252') + b'\0', 'start-up script in native text')
        zsize = struct.unpack_from('<I', payload)[0]
        # The archive fills the raw data up to its padding; the loader maps only the size word.
        check(zsize + 4 <= len(payload) < zsize + 4 + 512, '.payload size word')
        check(secs.get('.payload') == payload[:4], '.payload maps only its size word')
        z = zipfile.ZipFile(__import__('io').BytesIO(payload[4:4 + zsize]))
        check(z.testzip() is None, 'payload CRCs')
        # A name beyond ASCII is written in UTF-8 with the record's flag (bit 11), which
        # Python's reader honours; an ASCII name carries no flag.
        names = {i.filename: i for i in z.infolist()}
        for name, data in files.items():
            check(name in names and z.read(names[name]) == data, 'payload entry ' + name)
            if name in names:
                check(bool(names[name].flag_bits & 0x800) == (not name.isascii()),
                      'the UTF-8 flag of %s: %#x' % (name, names[name].flag_bits))
        check('nested/' in names and 'nested/deeper/' in names, 'folder entries')
    check(not [n for n in os.listdir(args.work) if n.endswith('.part')], 'scratch files left behind')

    # Side file: the section holds only its size word, bit 31 set; the capsule is the .dat.
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'payload',
                  '--side-file', '--output', 'side.exe')
    check(rc == 0, 'side file: exit %d: %s' % (rc, out))
    if rc == 0:
        secs, _ = sections(open(w('side.exe'), 'rb').read())
        word = struct.unpack_from('<I', secs['.project'])[0]
        check(len(secs['.project']) == 4 and word & 0x80000000, 'side-file size word')
        kinds = capsule_sections(open(w('side.exe.dat'), 'rb').read())
        check([k for k, _ in kinds] == [1, 3, 2, 0], 'side-file capsule')

    # The installers run: start-up reads the capsule from the section or the side file and
    # sends "startUp" to the main stack; without a project the engine stops at once.
    if os.path.exists(w('installer.exe')):
        rc, out = run(args, w('installer.exe'), '-ui')
        check(rc == 0 and 'installing' in out, 'installer runs: exit %d: %s' % (rc, out))
    if os.path.exists(w('side.exe')):
        rc, out = run(args, w('side.exe'), '-ui')
        check(rc == 0 and 'installing' in out, 'side-file installer runs: exit %d: %s' % (rc, out))
        os.rename(w('side.exe.dat'), w('side.gone'))
        rc, out = run(args, w('side.exe'), '-ui')
        check(rc == 255 and 'installer corrupted' in out, 'without its side file: exit %d: %s' % (rc, out))
    rc, out = run(args, args.engine, '-ui')
    check(rc == 255 and 'Initialization Error: installer corrupted' in out, 'bare engine: exit %d: %s' % (rc, out))

    bad = [('missing payload folder', ['--stack', 'main.qks', '--payload', 'nowhere'], 'does not exist'),
           ('stack that does not load', ['--stack', 'garbage.qks', '--payload', 'payload'], 'does not load'),
           ('missing stack', ['--stack', 'absent.qks', '--payload', 'payload'], 'cannot read'),
           ('script that does not compile', ['--stack', 'broken.qks', '--payload', 'payload'],
            'line 2, column 7: error 114\n      put 1 +'),
           ('engine that is no PE32 image', ['--stack', 'main.qks', '--payload', 'payload'], 'not a PE32 image')]
    for what, extra, reason in bad:
        engine = w('main.qks') if 'PE32' in what else args.engine
        rc, out = run(args, args.packer, '--engine', engine, *extra, '--output', 'bad.exe')
        check(rc == 1 and reason in out, '%s: exit %d: %s' % (what, rc, out))
        check(not os.path.exists(w('bad.exe')), what + ': output left behind')
        check(not [n for n in os.listdir(args.work) if n.endswith('.part')], what + ': scratch left behind')
    # Refusals that need a folder of their own.
    os.makedirs(w('twins'))
    for name in ('Readme.txt', 'README.TXT'):
        with open(w('twins', name), 'w') as f:
            f.write(name)
    os.makedirs(w('empty'))
    for what, extra, reason in [
            ('names that differ only in case', ['--payload', 'twins', '--output', 'bad.exe'], 'differ only in case'),
            ('missing output folder', ['--payload', 'payload', '--output', 'nowhere/bad.exe'],
             'the output folder does not exist: nowhere')]:
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', *extra)
        check(rc == 1 and reason in out, '%s: exit %d: %s' % (what, rc, out))
        check(not os.path.exists(w('bad.exe')), what + ': output left behind')
    # Outputs named as Windows devices are refused up front, naming the file and the device;
    # names that only begin like one pack.
    for output, device in [('aux.exe', 'AUX'), ('Con', 'CON'), ('nul.setup.exe', 'NUL'), ('com1 .exe', 'COM1'),
                           ('LPT9.exe', 'LPT9'), ('com0.exe', 'COM0'), ('Lpt0', 'LPT0'),
                           ('COM\u00b9.exe', 'COM\u00b9'), ('lpt\u00b3.setup.exe', 'LPT\u00b3'),
                           ('conin$.exe', 'CONIN$'), ('CONOUT$', 'CONOUT$')]:
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'empty',
                      '--output', output)
        check(rc == 1 and ('the output %s is named as the Windows device %s: choose another name' %
                           (output, device)) in out, 'device name %s: exit %d: %s' % (output, rc, out))
        check(not [n for n in os.listdir(args.work) if n.endswith('.part')], output + ': scratch left behind')
    for output in ('com10.exe', 'auxiliary.exe', 'console.exe', 'conin.exe', 'com\u00b4.exe'):
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'empty',
                      '--output', output)
        check(rc == 0 and os.path.exists(w(output)), 'ordinary name %s: exit %d: %s' % (output, rc, out))
    # Payload entries named as those devices are refused the same way, in a folder of any depth.
    for entry in ('com0.txt', 'sub/LPT0', 'COM\u00b2.log', 'conout$', 'sub/CONIN$.txt'):
        folder = w('devices', *entry.split('/'))
        shutil.rmtree(w('devices'), ignore_errors=True)
        os.makedirs(os.path.dirname(folder))
        with open(folder, 'w') as f:
            f.write('x')
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'devices',
                      '--output', 'bad.exe')
        check(rc == 1 and 'a name that Windows cannot install (a device name' in out,
              'device entry %s: exit %d: %s' % (entry, rc, out))
        check(not os.path.exists(w('bad.exe')), entry + ': output left behind')
    shutil.rmtree(w('devices'), ignore_errors=True)

    # The installer's own install-list.txt at the top of the payload (in any case, a file or a
    # folder), or as the uninstaller's name, is refused with its name; an install-list.txt in a
    # subfolder is an ordinary file. (A link that points nowhere is refused too, but Wine
    # shows a Windows program no such entry at all: the packer's host tests check that one.)
    def payload_of(entries):
        shutil.rmtree(w('odd'), ignore_errors=True)
        for entry in entries:
            os.makedirs(os.path.dirname(w('odd', entry)), exist_ok=True)
            with open(w('odd', entry), 'w') as f:
                f.write('x')
    # (case, files, extra options, the name the refusal gives)
    for what, entries, extra, named in [
            ('install-list.txt', ['install-list.txt'], [], 'install-list.txt'),
            ('Install-List.TXT', ['a.txt', 'Install-List.TXT'], [], 'Install-List.TXT'),
            ('a folder named install-list.txt', ['install-list.txt/a.txt'], [], 'install-list.txt'),
            ('uninstaller named install-list.txt', ['a.txt'], ['--uninstaller', 'install-list.txt'],
             'install-list.txt')]:
        payload_of(entries)
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'odd',
                      *extra, '--output', 'bad.exe')
        reason = 'install list (install-list.txt): '
        check(rc == 1 and reason in out and named in out.split(reason)[-1], '%s: exit %d: %s' % (what, rc, out))
        check(not os.path.exists(w('bad.exe')), what + ': output left behind')
    payload_of(['sub/install-list.txt'])
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'odd',
                  '--output', 'odd.exe')
    check(rc == 0, 'install-list.txt in a subfolder: exit %d: %s' % (rc, out))
    shutil.rmtree(w('odd'), ignore_errors=True)

    # A script error in "startUp" ends the installer with a non-zero status and says so on
    # the standard error stream when it runs without a user interface.
    with open(w('fails.qks'), 'w') as f:
        f.write('script "Installer"\non startUp\n  put "before"\n  add "a word" to tSum\n  put "after"\nend startUp\n')
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'fails.qks', '--payload', 'empty',
                  '--output', 'fails.exe')
    check(rc == 0, 'packing fails.qks: exit %d: %s' % (rc, out))
    if rc == 0:
        rc, out = run(args, w('fails.exe'), '-ui')
        # The script's lines count from the one after the script-only stack's header.
        check(rc != 0 and 'before' in out and 'after' not in out and
              'the start-up script stopped with an error at line 3' in out,
              'an error in startUp: exit %d: %s' % (rc, out))

    # An empty payload folder gives a payload that opens and lists no entries.
    with open(w('lister.qks'), 'w') as f:
        f.write('script "Installer"\non startUp\n  _internal payload open\n  put "open:" & the result\n'
                '  _internal payload list\n  put "entries:" & it & "."\n  quit\nend startUp\n')
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'lister.qks', '--payload', 'empty',
                  '--output', 'empty.exe')
    check(rc == 0 and '0 payload entries' in out, 'empty payload folder: exit %d: %s' % (rc, out))
    if rc == 0:
        rc, out = run(args, w('empty.exe'), '-ui')
        check(rc == 0 and 'open:\n' in out and 'entries:.' in out, 'empty payload: exit %d: %s' % (rc, out))

    # The output inside the payload folder, packed twice: neither the earlier installer nor
    # the scratch files become entries. The uninstaller entry is an empty stand-in: the
    # installer writes it from its own image, the engine with the project and without a
    # payload, a valid image of its own that starts. With --side-file its capsule comes back
    # inside; without, the ".project" section is copied as it is.
    with open(w('extractor.qks'), 'w') as f:
        f.write('script "Installer"\non startUp\n  if $0 ends with "uninstall.exe" then\n    put "installing"\n'
                '    quit\n  end if\n  _internal payload open\n  _internal payload describe "uninstall.exe"\n'
                '  put "described:" & it\n  _internal payload extract "uninstall.exe" to "uninstall.exe"\n'
                '  put "extracted:" & the result & "."\n  quit\nend startUp\n')
    for side in (True, False):
        for attempt in (1, 2):
            rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'extractor.qks', '--payload', 'payload',
                          '--uninstaller', 'uninstall.exe', *(['--side-file'] if side else []),
                          '--output', w('payload', 'inner.exe'))
            check(rc == 0, 'output inside the payload folder, run %d: exit %d: %s' % (attempt, rc, out))
        if rc != 0:
            continue
        installer = open(w('payload', 'inner.exe'), 'rb').read()
        secs = e2e_support.sections(installer, in_file=True)[0]
        z = zipfile.ZipFile(__import__('io').BytesIO(secs['.payload'][4:]))
        names = sorted(z.namelist())
        check(not [n for n in names if n.startswith('inner.exe')], 'own output packed: %r' % names)
        check('uninstall.exe' in names, 'no uninstaller entry: %r' % names)
        stand_in = z.getinfo('uninstall.exe')
        check(stand_in.file_size == 0 and stand_in.comment, 'the uninstaller entry carries an engine: %r' % stand_in)
        check(len(installer) < os.path.getsize(args.engine) + 2 * 1024 * 1024,
              'the installer carries the engine twice: %d bytes' % len(installer))
        if os.path.exists(w('uninstall.exe')):
            os.remove(w('uninstall.exe'))
        rc, out = run(args, w('payload', 'inner.exe'), '-ui')
        check(rc == 0 and 'extracted:.' in out, 'the installer writes its uninstaller: exit %d: %s' % (rc, out))
        if not os.path.exists(w('uninstall.exe')):
            check(False, 'no uninstaller written (side file %s)' % side)
            continue
        uninstaller = open(w('uninstall.exe'), 'rb').read()
        described = [l for l in out.split('\n') if l.startswith('described:')]
        fields = described[0][len('described:'):].split(',') if described else []
        check(len(fields) > 2 and fields[1] == str(zlib.crc32(uninstaller)) and fields[2] == str(len(uninstaller)),
              'describe gives the written image\'s CRC-32 and size: %r, %d bytes' % (described, len(uninstaller)))
        usecs, ufield = sections(uninstaller)
        check('.payload' not in usecs and '.project' in usecs, 'uninstaller sections %r' % sorted(usecs))
        isecs = sections(installer)[0]
        check(sorted(usecs) == sorted(n for n in isecs if n != '.payload'), 'uninstaller keeps the engine sections')
        check(struct.unpack_from('<I', uninstaller, ufield)[0] == pe_checksum(uninstaller, ufield),
              'uninstaller PE checksum')
        uproject = usecs['.project']
        usize = struct.unpack_from('<I', uproject)[0]
        check(not usize & 0x80000000, 'the uninstaller keeps its capsule inside (side file %s)' % side)
        check([k for k, _ in capsule_sections(uproject[4:usize])] == [1, 3, 2, 0], 'uninstaller capsule')
        check(len(uninstaller) < os.path.getsize(args.engine) + 65536, 'uninstaller size %d' % len(uninstaller))
        rc, out = run(args, w('uninstall.exe'), '-ui')
        check(rc == 0 and 'installing' in out, 'uninstaller runs: exit %d: %s' % (rc, out))

    # --icon: the icon file's images as RT_ICON resources and one RT_GROUP_ICON (id 111, which
    # the window class loads), read back by pefile, an independent PE reader; the installer
    # still starts, and the uninstaller it writes keeps the icon. A file that is no icon is
    # refused before anything is written.
    icon_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples', 'installer',
                               'make_icon.py')
    subprocess.run([sys.executable, icon_script, w('demo.ico')], check=True)
    ico = open(w('demo.ico'), 'rb').read()
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'extractor.qks', '--payload', 'payload',
                  '--uninstaller', 'uninstall.exe', '--icon', 'demo.ico', '--output', 'iconic.exe')
    check(rc == 0, 'pack with --icon: exit %d: %s' % (rc, out))
    if rc == 0:
        for image_path in ('iconic.exe', 'uninstall.exe'):
            if image_path == 'uninstall.exe':
                if os.path.exists(w('uninstall.exe')):
                    os.remove(w('uninstall.exe'))
                rc, out = run(args, w('iconic.exe'), '-ui')
                check(rc == 0 and 'extracted:.' in out, 'the installer with an icon: exit %d: %s' % (rc, out))
                if not os.path.exists(w('uninstall.exe')):
                    continue
            pe = pefile.PE(w(image_path))
            resources = {e.id: e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries}
            check(set(resources) == {3, 14}, '%s: resource types %r' % (image_path, sorted(resources)))
            if set(resources) != {3, 14}:
                continue
            def data(entry):
                leaf = entry.directory.entries[0].data.struct
                return pe.get_data(leaf.OffsetToData, leaf.Size)
            groups = resources[14].directory.entries
            check([g.id for g in groups] == [111], '%s: icon groups %r' % (image_path, [g.id for g in groups]))
            group = data(groups[0])
            count = struct.unpack_from('<HHH', group)[2]
            files = struct.unpack_from('<HHH', ico)[2]
            icons = {e.id: data(e) for e in resources[3].directory.entries}
            check(count == files and sorted(icons) == list(range(1, count + 1)),
                  '%s: %d images in the group, icons %r' % (image_path, count, sorted(icons)))
            for i in range(min(count, files)):
                entry = group[6 + 14 * i:6 + 14 * (i + 1)]
                size, offset = struct.unpack_from('<II', ico, 6 + 16 * i + 8)
                ident = struct.unpack_from('<H', entry, 12)[0]
                check(entry[:12] == ico[6 + 16 * i:6 + 16 * i + 12] and icons.get(ident) == ico[offset:offset + size],
                      '%s: image %d differs from the icon file' % (image_path, i + 1))
            check(struct.unpack_from('<I', open(w(image_path), 'rb').read(), pe.OPTIONAL_HEADER.get_field_absolute_offset('CheckSum'))[0]
                  == pe.generate_checksum(), '%s: PE checksum with the icon' % image_path)
    with open(w('bad.ico'), 'wb') as f:
        f.write(b'\0\0\1\0\1\0' + b'\x10\x10\0\0\1\0\x20\0' + struct.pack('<II', 1 << 20, 22))
    rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'main.qks', '--payload', 'payload',
                  '--icon', 'bad.ico', '--output', 'badicon.exe')
    check(rc == 1 and 'outside the file' in out and not os.path.exists(w('badicon.exe')),
          'an icon whose image lies outside it: exit %d: %s' % (rc, out))

    # A script-only main stack with binary auxiliary stacks (the packer's own binary form of
    # a script-only stack, read back from a capsule): each lands in the capsule byte for byte
    # and the installer starts; an auxiliary stack named as the main stack (binary or
    # script-only) is refused, as the engine would drop it, naming both files.
    def binary_of(script_only, name):
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', script_only, '--payload', 'empty',
                      '--output', name + '.exe')
        check(rc == 0, 'binary form of %s: exit %d: %s' % (script_only, rc, out))
        if rc != 0:
            return None
        project = sections(open(w(name + '.exe'), 'rb').read())[0]['.project']
        data = capsule_sections(project[4:struct.unpack_from('<I', project)[0]])[1][1]
        with open(w(name), 'wb') as f:
            f.write(data)
        return data
    with open(w('helper.qks'), 'w') as f:
        f.write('script "Helper"\nfunction helped\n  return "helped"\nend helped\n')
    with open(w('user.qks'), 'w') as f:
        f.write('script "Installer"\non startUp\n  start using stack "Helper"\n  put helped()\n  quit\nend startUp\n')
    helper, twin = binary_of('helper.qks', 'helper.qk'), binary_of('main.qks', 'twin.qk')
    if helper is not None and twin is not None:
        check(helper[:4] == b'SFLN' and twin[:4] == b'SFLN', 'binary forms %r %r' % (helper[:8], twin[:8]))
        rc, out = run(args, args.packer, '--engine', args.engine, '--stack', 'user.qks', '--stack', 'helper.qk',
                      '--payload', 'empty', '--output', 'helped.exe')
        check(rc == 0, 'binary auxiliary stack: exit %d: %s' % (rc, out))
        if rc == 0:
            project = sections(open(w('helped.exe'), 'rb').read())[0]['.project']
            kinds = capsule_sections(project[4:struct.unpack_from('<I', project)[0]])
            check([k for k, _ in kinds] == [1, 3, 6, 2, 0] and kinds[2][1] == helper,
                  'auxiliary stack in the capsule: %r' % [(k, len(d)) for k, d in kinds])
            rc, out = run(args, w('helped.exe'), '-ui')
            check(rc == 0 and 'helped' in out, 'installer with a binary auxiliary stack: exit %d: %s' % (rc, out))
        for what, stacks, reason in [
                ('binary auxiliary stack of the main stack\'s name', ['main.qks', 'twin.qk'],
                 'the stack twin.qk is named "Installer" as main.qks is'),
                ('script-only auxiliary stack of the main stack\'s name', ['twin.qk', 'lister.qks'],
                 'the stack lister.qks is named "Installer" as twin.qk is')]:
            extra = [a for s in stacks for a in ('--stack', s)]
            rc, out = run(args, args.packer, '--engine', args.engine, *extra, '--payload', 'empty',
                          '--output', 'bad.exe')
            check(rc == 1 and reason in out, '%s: exit %d: %s' % (what, rc, out))
            check(not os.path.exists(w('bad.exe')), what + ': output left behind')

    rc, out = run(args, args.packer, '--engine', args.engine)
    check(rc == 2 and 'usage' in out, 'usage')
    for option in ('--engine', '--stack', '--startup', '--payload', '--uninstaller', '--side-file', '--output'):
        check(out.count(option) >= 2, 'the usage text does not explain ' + option)
    for f in failures:
        print('FAIL', f)
    print('%d failures' % len(failures))
    return 1 if failures else 0

sys.exit(main())
