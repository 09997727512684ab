#!/usr/bin/env python3
"""Packs ICU's common data for the win32 programs: takes the data object out of ICU's static
data library, deflates its bytes (raw deflate, the length first as 4 bytes little-endian) and
makes an object file of them whose symbols binary_icudata_z_start and binary_icudata_z_end
bound the packed bytes. The engine inflates them once at start (foundation/icu_data.cpp):
the programs carry about 5.5 MB instead of 12.6 MB."""
import argparse, os, struct, subprocess, sys, tempfile, zlib

def main():
    p = argparse.ArgumentParser()
    p.add_argument('--archive', required=True)
    p.add_argument('--ar', required=True)
    p.add_argument('--objcopy', required=True)
    p.add_argument('--output', required=True)
    a = p.parse_args()
    with tempfile.TemporaryDirectory() as work:
        members = subprocess.run([a.ar, 't', a.archive], check=True, capture_output=True, text=True).stdout.split()
        data_members = [m for m in members if m.endswith('_dat.o')]
        if len(data_members) != 1:
            sys.exit('pack_icu_data: expected one data object in %s, found %r' % (a.archive, members))
        member = os.path.join(work, data_members[0])
        with open(member, 'wb') as f:
            f.write(subprocess.run([a.ar, 'p', a.archive, data_members[0]], check=True, capture_output=True).stdout)
        raw = os.path.join(work, 'data.bin')
        subprocess.run([a.objcopy, '-O', 'binary', '-j', '.rodata', member, raw], check=True)
        data = open(raw, 'rb').read()
        # The common data's header: its size word, then the magic bytes 0xda 0x27.
        if len(data) < 32 or data[2:4] != b'\xda\x27':
            sys.exit('pack_icu_data: %s holds no ICU common data' % data_members[0])
        packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
        packed = struct.pack('<I', len(data)) + packer.compress(data) + packer.flush()
        with open(os.path.join(work, 'icudata.z'), 'wb') as f:
            f.write(packed)
        subprocess.run([a.objcopy, '-I', 'binary', '-O', 'pe-i386', '-B', 'i386',
                        '--rename-section', '.data=.rdata,alloc,load,readonly,data,contents',
                        'icudata.z', os.path.abspath(a.output) + '.part'], check=True, cwd=work)
        os.replace(os.path.abspath(a.output) + '.part', a.output)

if __name__ == '__main__':
    main()
