#!/usr/bin/env python3
"""Checks that a release tells one version story: the project's version
wherever Windows shows a version, the commit beside it.

Usage: check-version-story.py RELEASE_DIR VERSION COMMIT

- collection.exe: numeric FileVersion and ProductVersion VERSION.0, string
  FileVersion VERSION, string ProductVersion VERSION+COMMIT;
- the package collection-VERSION-x64.msi: ProductVersion VERSION, and the
  File table's row of collection.exe VERSION.0;
- the SBOM collection-VERSION.cdx.json: the product's version VERSION, its
  commit COMMIT;
- the zip collection-VERSION-win64.zip.

Exit status 0 when all holds, 1 otherwise. Needs msitools (msiinfo).
"""
import json
import os
import re
import struct
import subprocess
import sys


def resource_strings(data):
    """The version resource's strings, from the UTF-16 "key\\0value\\0" pairs
    of its String structures."""
    text = data.decode('utf-16-le', errors='replace')
    found = {}
    for key in ('FileVersion', 'ProductVersion'):
        m = re.search(key + r'\x00+([^\x00]*)\x00', text)
        found[key] = m.group(1) if m else None
    return found


def fixed_versions(data):
    at = data.find(struct.pack('<I', 0xFEEF04BD))
    if at < 0:
        return None, None
    fms, fls, pms, pls = struct.unpack_from('<IIII', data, at + 8)
    dotted = lambda high, low: f'{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}'
    return dotted(fms, fls), dotted(pms, pls)


def rows(msi, table):
    out = subprocess.run(['msiinfo', 'export', msi, table], capture_output=True, text=True, check=True).stdout
    return [line.split('\t') for line in out.replace('\r', '').splitlines()[3:]]


def problems(release, version, commit):
    found = []
    with open(os.path.join(release, 'collection.exe'), 'rb') as f:
        exe = f.read()
    numeric = f'{version}.0'
    file_version, product_version = fixed_versions(exe)
    if (file_version, product_version) != (numeric, numeric):
        found.append(f'collection.exe: numeric versions {file_version}, {product_version}, not {numeric}')
    # The string table stands after the fixed part; its aligned pairs are
    # read from there, where the UTF-16 text starts on an even offset.
    strings = resource_strings(exe[exe.find(struct.pack('<I', 0xFEEF04BD)) & ~1:])
    if strings != {'FileVersion': version, 'ProductVersion': f'{version}+{commit}'}:
        found.append(f'collection.exe: strings {strings}, not FileVersion {version}, ProductVersion {version}+{commit}')
    msi = os.path.join(release, f'collection-{version}-x64.msi')
    if not os.path.exists(msi):
        return found + [f'no {os.path.basename(msi)}']
    properties = dict(row[:2] for row in rows(msi, 'Property'))
    if properties.get('ProductVersion') != version:
        found.append(f'the package: ProductVersion {properties.get("ProductVersion")}, not {version}')
    exe_row = [row for row in rows(msi, 'File') if row[0] == 'collection.exe']
    if not exe_row or exe_row[0][4] != numeric:
        found.append(f'the package: the File row of collection.exe {exe_row}, without the version {numeric}')
    with open(os.path.join(release, f'collection-{version}.cdx.json'), encoding='utf-8') as f:
        product = json.load(f)['metadata']['component']
    if product['version'] != version or {'name': 'collection:commit', 'value': commit} not in product['properties']:
        found.append(f'the SBOM: version {product["version"]}, properties {product["properties"]}')
    if not os.path.exists(os.path.join(release, f'collection-{version}-win64.zip')):
        found.append(f'no collection-{version}-win64.zip')
    return found


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(*sys.argv[1:])
    for problem in found:
        print(f'FAILED: {problem}')
    if not found:
        print(f'version story: {sys.argv[2]} in the exe, the package and the SBOM; {sys.argv[2]}+{sys.argv[3]} '
              'as the exe\'s ProductVersion')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
