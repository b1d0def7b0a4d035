#!/usr/bin/env python3
"""Packs collection.exe and the README into a zip that is the same bytes for
the same inputs: entries in a fixed order, each dated SOURCE_DATE_EPOCH (the
commit's time unless set), with fixed permissions. Writes SHA256SUMS beside it.

Usage: package.py EXE README OUTDIR VERSION
"""
import hashlib
import os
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
    exe, readme, outdir, version = sys.argv[1:5]
    stamp = time.gmtime(max(epoch(os.path.dirname(os.path.abspath(readme))), 315532800))[:6]
    name = f'collection-{version}-win64.zip'
    path = os.path.join(outdir, name)
    with zipfile.ZipFile(path + '.new', 'w') as zf:
        for source, entry, mode in ((exe, 'collection.exe', 0o755), (readme, 'README.md', 0o644)):
            info = zipfile.ZipInfo(entry, date_time=stamp)
            info.create_system = 3  # permissions below are Unix ones
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(source, 'rb') as f:
                zf.writestr(info, f.read(), compresslevel=9)
    os.replace(path + '.new', path)
    with open(os.path.join(outdir, 'SHA256SUMS'), 'w', newline='\n') as f:
        f.write(f'{sha256(path)}  {name}\n{sha256(exe)}  collection.exe\n')
    print(path)


if __name__ == '__main__':
    main()
