#!/usr/bin/python3
"""Holds the inventory class of packaging/collection.mof to what
collection-task.exe writes: every property the instance reads from the
registry names a value the key holds after a good run, of the type the
class gives it (string: REG_SZ, string[]: REG_MULTI_SZ, uint32: REG_DWORD),
under HKEY_LOCAL_MACHINE\\Software\\collection.

Usage: check-mof.py MOF REG_QUERY_OUTPUT
       (the output of reg query HKLM\\Software\\collection /reg:64)
"""
import re
import sys

TYPES = {'string': 'REG_SZ', 'string[]': 'REG_MULTI_SZ', 'uint32': 'REG_DWORD'}


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding='ascii') as f:
        mof = f.read()
    with open(argv[2], encoding='utf-8', errors='replace') as f:
        written = {m.group(1): m.group(2) for m in re.finditer(r'^\s+(\S+)\s+(REG_[A-Z_]+)', f.read(), re.M)}
    body = re.search(r'class Collection_Identity\s*\{(.*?)\};', mof, re.S).group(1)
    types = {}
    for m in re.finditer(r'^\s*(?:\[[^\]]*\]\s*)?(string|uint32)\s+(\w+)(\[\])?;', body, re.M):
        types[m.group(2)] = m.group(1) + (m.group(3) or '')
    read = re.findall(r'PropertyContext\("Local\|HKEY_LOCAL_MACHINE\\\\Software\\\\collection\|(\w+)"\)[^\]]*\]\s*(\w+);',
                      mof)
    if len(read) < 6:
        print(f'check-mof.py: only {len(read)} properties read from the registry', file=sys.stderr)
        return 1
    failed = False
    for value, prop in read:
        if value != prop:
            print(f'check-mof.py: {prop} reads the value {value}', file=sys.stderr)
            failed = True
        want = TYPES.get(types.get(prop, ''))
        if want is None:
            print(f'check-mof.py: {prop} has no type the class gives', file=sys.stderr)
            failed = True
        elif written.get(value) != want:
            print(f'check-mof.py: {value} is {written.get(value, "not written")}, the class reads {want}',
                  file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
