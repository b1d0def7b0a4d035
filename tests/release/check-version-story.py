#!/usr/bin/env python3
"""Checks that a release tells one version story: the project's version
wherever Windows shows a version, the commit beside it.

Usage: PYTHONPATH=release check-version-story.py [--self-test] RELEASE_DIR VERSION COMMIT

With --self-test, the release must pass, and each copy of it with one thing
wrong (each version and the commit above, changed in one place) must fail.

- each executable (collection.exe, collection-report.exe,
  collection-task.exe): numeric FileVersion and ProductVersion VERSION.0,
  string FileVersion VERSION, string ProductVersion VERSION+COMMIT;
- the package collection-VERSION-x64.msi: ProductVersion VERSION, and the
  File table's row of collection.exe VERSION.0;
- the SBOM collection-VERSION.cdx.json: the product's version VERSION, its
  commit COMMIT;
- the zip collection-VERSION-win64.zip, whose DEPLOYMENT.md shows an
  example document of that commit.

Exit status 0 when all holds, 1 otherwise. Needs msitools (msiinfo).
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

from common import EXECUTABLES, version_resource  # release/, on PYTHONPATH


def rows(msi, table):
    out = subprocess.run(['msiinfo', 'export', msi, table], capture_output=True, text=True, check=True).stdout
    return [line.split('\t') for line in out.replace('\r', '').splitlines()[3:]]


def problems(release, version, commit):
    found = []
    numeric = f'{version}.0'
    want = {'FixedFileVersion': numeric, 'FixedProductVersion': numeric, 'FileVersion': version,
            'ProductVersion': f'{version}+{commit}'}
    for name in EXECUTABLES:
        resource = version_resource(os.path.join(release, name))
        # Who published it is the catalogue's to say (catalogue-test.sh).
        resource.pop('CompanyName', None)
        if resource != want:
            found.append(f'{name}: version resource {resource}, not {want}')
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
    zip_path = os.path.join(release, f'collection-{version}-win64.zip')
    if not os.path.exists(zip_path):
        return found + [f'no collection-{version}-win64.zip']
    guide = zipfile.ZipFile(zip_path).read('DEPLOYMENT.md').decode('utf-8')
    example = guide.split('```json\n', 1)[1].split('```', 1)[0]
    if f'"version": "{commit}"' not in example:
        found.append('the zip\'s DEPLOYMENT.md: the example document is not of the commit ' + commit)
    return found


def other_digit(c):
    return '1' if c == '0' else chr(ord(c) - 1) if c.isdigit() else '0'


def in_exe(change):
    """A change to the bytes of the release's collection.exe."""
    def apply(release, _version):
        path = os.path.join(release, 'collection.exe')
        with open(path, 'rb') as f:
            data = bytearray(f.read())
        change(data)
        with open(path, 'wb') as f:
            f.write(data)
    return apply


def fixed_version(offset):
    """Adds one to a DWORD of VS_FIXEDFILEINFO: at 12 the file version's low half,
    at 20 the product version's."""
    def change(data):
        at = data.find(struct.pack('<I', 0xFEEF04BD)) + offset
        struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 1)
    return change


def version_string(key, value):
    """Changes the last character of the UTF-16 string `value` after `key`."""
    def change(data):
        at = data.find(key.encode('utf-16-le') + b'\0\0')
        at = data.find(value.encode('utf-16-le'), at)
        last = at + 2 * (len(value) - 1)
        data[last:last + 2] = other_digit(value[-1]).encode('utf-16-le')
    return change


def msi_query(query):
    return lambda release, version: subprocess.run(
        ['msibuild', os.path.join(release, f'collection-{version}-x64.msi'), '-q', query], check=True)


def sbom(change):
    def apply(release, version):
        path = os.path.join(release, f'collection-{version}.cdx.json')
        with open(path, encoding='utf-8') as f:
            bom = json.load(f)
        change(bom['metadata']['component'])
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(bom, f)
    return apply


def guide_commit(commit):
    def apply(release, version):
        path = os.path.join(release, f'collection-{version}-win64.zip')
        with zipfile.ZipFile(path) as z:
            entries = [(info, z.read(info)) for info in z.infolist()]
        with zipfile.ZipFile(path, 'w') as z:
            for info, data in entries:
                if info.filename == 'DEPLOYMENT.md':
                    data = data.replace(commit.encode(), (commit[:-1] + other_digit(commit[-1])).encode())
                z.writestr(info, data)
    return apply


def self_test(release, version, commit):
    failed = [f'the release itself: {p}' for p in problems(release, version, commit)]
    mutants = [
        ('the exe\'s numeric file version', in_exe(fixed_version(12))),
        ('the exe\'s numeric product version', in_exe(fixed_version(20))),
        ('the exe\'s FileVersion string', in_exe(version_string('FileVersion', version))),
        ('the commit in the exe\'s ProductVersion string', in_exe(version_string('ProductVersion', version + '+' + commit))),
        ('the package\'s ProductVersion',
         msi_query(f"UPDATE `Property` SET `Value` = '{version}1' WHERE `Property` = 'ProductVersion'")),
        ('the File row of collection.exe',
         msi_query(f"UPDATE `File` SET `Version` = '{version}.1' WHERE `File` = 'collection.exe'")),
        ('the SBOM\'s version', sbom(lambda product: product.update(version=version + '.1'))),
        ('the SBOM\'s commit', sbom(lambda product: product.update(properties=[
            {'name': 'collection:commit', 'value': commit[:-1] + other_digit(commit[-1])}]))),
        ('the commit of the zip\'s example document', guide_commit(commit)),
    ]
    for what, mutate in mutants:
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, 'release')
            shutil.copytree(release, copy)
            mutate(copy, version)
            if not problems(copy, version, commit):
                failed.append(f'{what} changed: accepted')
    for problem in failed:
        print(f'FAILED: {problem}')
    if not failed:
        print(f'version story: the release passes; each of {len(mutants)} copies with one thing wrong fails')
    return 1 if failed else 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == '--self-test':
        return self_test(*sys.argv[2:])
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
