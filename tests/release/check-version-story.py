#!/usr/bin/env python3
"""Checks that a release tells one version story: the project's version
wherever Windows shows a version, the commit beside it.

Usage: PYTHONPATH=release check-version-story.py RELEASE_DIR VERSION COMMIT

- collection.exe: numeric FileVersion and ProductVersion VERSION.0, string
  FileVersion VERSION, string ProductVersion VERSION+COMMIT;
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
import subprocess
import sys
import zipfile

from common import version_resource  # release/, on PYTHONPATH


def rows(msi, table):
    out = subprocess.run(['msiinfo', 'export', msi, table], capture_output=True, text=True, check=True).stdout
    return [line.split('\t') for line in out.replace('\r', '').splitlines()[3:]]


def problems(release, version, commit):
    found = []
    numeric = f'{version}.0'
    resource = version_resource(os.path.join(release, 'collection.exe'))
    want = {'FixedFileVersion': numeric, 'FixedProductVersion': numeric, 'FileVersion': version,
            'ProductVersion': f'{version}+{commit}'}
    if resource != want:
        found.append(f'collection.exe: version resource {resource}, not {want}')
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
