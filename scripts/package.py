#!/usr/bin/env python3
"""Packs a release: a zip with collection.exe, the administrators' guide and
the schema of collection.txt, the same bytes for the same inputs (entries in
a fixed order, each dated SOURCE_DATE_EPOCH, the commit's time unless set,
with fixed permissions), and SHA256SUMS beside it.

Usage: package.py OUTDIR VERSION EXE GUIDE SCHEMA [UNSIGNED_EXE]

OUTDIR/collection.exe must be EXE, the executable the zip carries. With
UNSIGNED_EXE (EXE is then its signed copy), that file is copied to
OUTDIR/collection-unsigned.exe: the reproducible bytes. SHA256SUMS lists every
file in OUTDIR, so `sha256sum -c SHA256SUMS` checks them there.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile


def epoch(source_dir):
    if os.environ.get('SOURCE_DATE_EPOCH'):
        return int(os.environ['SOURCE_DATE_EPOCH'])
    out = subprocess.run(['git', '-C', source_dir, 'log', '-1', '--format=%ct'],
                         capture_output=True, text=True)
    if out.returncode == 0 and out.stdout.strip():
        return int(out.stdout.strip())
    return 315532800  # 1980-01-01, the earliest time a zip entry can hold


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    if len(sys.argv) not in (6, 7):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    outdir, version, exe, guide, schema = sys.argv[1:6]
    unsigned = sys.argv[6] if len(sys.argv) == 7 else None
    stamp = time.gmtime(max(epoch(os.path.dirname(os.path.abspath(guide))), 315532800))[:6]
    name = f'collection-{version}-win64.zip'
    path = os.path.join(outdir, name)
    entries = ((exe, 'collection.exe', 0o755), (guide, 'ADMINISTRATOR-GUIDE.md', 0o644),
               (schema, 'collection.schema.json', 0o644))
    with zipfile.ZipFile(path + '.new', 'w') as zf:
        for source, entry, mode in entries:
            info = zipfile.ZipInfo(entry, date_time=stamp)
            info.create_system = 3  # permissions below are Unix ones
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(source, 'rb') as f:
                zf.writestr(info, f.read(), compresslevel=9)
    os.replace(path + '.new', path)
    sums = [(sha256(path), name), (sha256(exe), 'collection.exe')]
    if unsigned:
        shutil.copyfile(unsigned, os.path.join(outdir, 'collection-unsigned.exe'))
        sums.append((sha256(unsigned), 'collection-unsigned.exe'))
    with open(os.path.join(outdir, 'SHA256SUMS'), 'w', newline='\n') as f:
        f.writelines(f'{digest}  {entry}\n' for digest, entry in sums)
    print(path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
