#!/usr/bin/env bash
# Remakes the archive fixtures with the real tools (Info-ZIP zip 3.0, Python's zipfile) and
# the expected entry bytes with `unzip -p`. Run from this folder; commit what it writes.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(pwd)

# Info-ZIP: small texts (which it stores), a deflated binary, an empty file, a folder, a text of
# several 64 KiB blocks, entry comments (-c) and an archive comment (-z).
mkdir -p "$work/src/docs"
printf 'Installer payload fixture.\nSecond line of the readme.\n' > "$work/src/readme.txt"
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 37 + 11) % 256 for i in range(300)))' > "$work/src/data.bin"
: > "$work/src/empty.txt"
printf 'A note inside a folder.\n' > "$work/src/docs/note.txt"
python3 -c '
import sys
for i in range(4000):
    sys.stdout.write("line %06d: the quick brown fox jumps over %d lazy dogs\n" % (i, i * 7 % 1000))
' > "$work/src/big.txt"
rm -f "$here/infozip.zip"
(cd "$work/src" && zip -q -9 -r "$here/infozip.zip" readme.txt data.bin empty.txt docs big.txt)
printf 'first entry comment\n\n\n\n\n\n' | zip -q -c "$here/infozip.zip" readme.txt data.bin >/dev/null
printf 'archive comment of the fixture\n' | zip -q -z "$here/infozip.zip" >/dev/null

# Python's zipfile: names that differ only in case, a one-character name with no extra
# field, an empty stored entry, a UTF-8 name, a bzip2 entry (method 12), an archive comment.
python3 - "$here" <<'PY'
import sys, zipfile
here = sys.argv[1]
with zipfile.ZipFile(here + "/pyzip.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("Readme.txt"), b"deflated and first\n" * 20, zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("README.TXT"), b"stored and second\n", zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("empty"), b"", zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("caf\u00e9.txt"), b"utf-8 name\n", zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("packed.bz2"), b"bzip2 method\n" * 10, zipfile.ZIP_BZIP2)
    z.comment = b"python zipfile fixture"
with zipfile.ZipFile(here + "/onechar.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("a"), b"x", zipfile.ZIP_STORED)
PY

# What unzip makes of each entry, byte for byte.
rm -rf expected && mkdir -p expected
for e in readme.txt data.bin empty.txt docs/note.txt; do
  unzip -p infozip.zip "$e" > "expected/infozip-$(echo "$e" | tr / _)"
done
unzip -p infozip.zip big.txt | cmp - "$work/src/big.txt"
unzip -p pyzip.zip Readme.txt > expected/pyzip-Readme.txt
unzip -p pyzip.zip README.TXT > expected/pyzip-README.TXT
unzip -p onechar.zip a > expected/onechar-a
