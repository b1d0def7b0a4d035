#!/usr/bin/env python3
"""The release flow: build (done before), check the notices, sign
(optional), package.

Usage: release.py EXE REPORT MAP COMMIT_FILE OUTDIR VERSION [CERT.pem KEY.pem]

EXE is the built collection.exe, REPORT the built collection-report.exe
(the same toolchain, linked the same way), MAP collection.exe's linker map
(collection-report.map beside it is REPORT's), COMMIT_FILE the commit
it was built from (the build's commit_hash.txt). OUTDIR is made anew and
holds:
  collection-VERSION-win64.zip   collection.exe, collection-report.exe and
                                 what packaging/files.txt lists: the wrapper, the task, the command
                                 files, the two documents, the schema,
                                 LICENSE, the notices
  collection-VERSION-x64.msi     the same files, as a Windows Installer package
  collection-VERSION-codes.txt   the package's product code and upgrade code,
                                 one "Name {GUID}" line each (CR LF), for
                                 detection rules and msiexec /x
  collection-VERSION.cdx.json    the CycloneDX SBOM of collection.exe and
                                 collection-report.exe
  collection.exe                 as the zip and the package carry it
  collection-report.exe          the same
  SHA256SUMS                     for every file here
With a certificate and key, both executables are signed before they go into
the zip and the package, and the package is signed in turn; the unsigned,
reproducible collection-unsigned.exe, collection-report-unsigned.exe and
collection-VERSION-x64-unsigned.msi (the package of the unsigned
executables) stay beside them. Signing takes the same
environment as release/sign.sh. The notices must name every third-party
component the map shows, at the version the build used, or nothing is made.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import msi
import package
import third_party
from common import ROOT, UPGRADE_CODE, product_code

SIGN = os.path.join(ROOT, 'release', 'sign.sh')


def sign(source, target, cert, key):
    subprocess.run(['bash', SIGN, source, target, cert, key], check=True)


def release(exe, report, map_path, commit_file, outdir, version, cert=None, key=None):
    with open(commit_file, encoding='utf-8') as f:
        commit = f.read().strip()
    # What the map shows is read once: every file it names is looked up in dpkg.
    found = third_party.components(map_path)
    # collection-report.exe's map is written beside collection.exe's.
    report_found = third_party.components(os.path.join(os.path.dirname(map_path), 'collection-report.map'))
    if third_party.check_notices(third_party.merged(found, report_found),
                                 os.path.join(ROOT, 'THIRD-PARTY-NOTICES.txt')) != 0:
        raise SystemExit(1)
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    released_exe = os.path.join(outdir, 'collection.exe')
    released_report = os.path.join(outdir, 'collection-report.exe')
    msi_path = os.path.join(outdir, f'collection-{version}-x64.msi')
    if cert:
        sign(exe, released_exe, cert, key)
        sign(report, released_report, cert, key)
        shutil.copyfile(exe, os.path.join(outdir, 'collection-unsigned.exe'))
        shutil.copyfile(report, os.path.join(outdir, 'collection-report-unsigned.exe'))
        with tempfile.TemporaryDirectory() as staged:
            # The unsigned package: the reproducible bytes, built from the
            # unsigned executables.
            msi.build_msi(os.path.join(outdir, f'collection-{version}-x64-unsigned.msi'), version, exe, report)
            signed_exe_msi = os.path.join(staged, 'signed-exe.msi')
            msi.build_msi(signed_exe_msi, version, released_exe, released_report)
            sign(signed_exe_msi, msi_path, cert, key)
    else:
        shutil.copyfile(exe, released_exe)
        shutil.copyfile(report, released_report)
        msi.build_msi(msi_path, version, released_exe, released_report)
    with open(os.path.join(outdir, f'collection-{version}-codes.txt'), 'w', encoding='ascii', newline='') as f:
        f.write(f'ProductCode {product_code(version)}\r\nUpgradeCode {{{str(UPGRADE_CODE).upper()}}}\r\n')
    third_party.sbom(found, released_exe, version, commit, os.path.join(outdir, f'collection-{version}.cdx.json'),
                     report_found, released_report)
    print(package.write_zip(outdir, version, released_exe, released_report))
    package.write_sums(outdir)


def main():
    if len(sys.argv) not in (7, 9):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    release(*sys.argv[1:])
    return 0


if __name__ == '__main__':
    sys.exit(main())
