#!/usr/bin/env python3
"""The release flow: build (done before), check the notices, sign
(optional), package.

Usage: release.py EXE_DIR COMMIT_FILE OUTDIR VERSION [CERT.pem KEY]

KEY is a PEM file or a PKCS#11 URI (release/sign.sh). COLLECTION_CATALOGUE
names the organisation's catalogue file (packaging/catalogue.json when not
set): its publisher, contact, support, information and privacy URLs and
icon go into the package and the SBOM, and the executables must have been
built with the same file.

EXE_DIR holds the built collection.exe, collection-report.exe and
collection-task.exe (the same toolchain, linked the same way), each with its
linker map beside it (<name>.map); COMMIT_FILE is the commit they were built
from (the build's commit_hash.txt). OUTDIR is made anew and holds:
  collection-VERSION-win64.zip   the three executables and what
                                 packaging/files.txt lists: the task
                                 definition, the command file that removes
                                 any version, the three documents, the
                                 schema, LICENSE, the notices
  collection-VERSION-x64.msi     the same files, as a Windows Installer package
  collection-VERSION-codes.txt   the package's product code and upgrade code,
                                 one "Name {GUID}" line each (CR LF), for
                                 detection rules and msiexec /x
  collection-VERSION.cdx.json    the CycloneDX SBOM: the executables and what
                                 they link, and every file the release
                                 carries, with its hash
  collection.exe, collection-report.exe, collection-task.exe
                                 as the zip and the package carry them
  SHA256SUMS                     for every file here
With a certificate and key, the executables are signed before they go into
the zip and the package, and the package is signed in turn; the unsigned,
reproducible executables (<name>-unsigned.exe) and
collection-VERSION-x64-unsigned.msi (the package of the unsigned
executables) stay beside them. Signing takes the same environment as
release/sign.sh. The notices must name every third-party component the maps
show, at the version the build used, or nothing is made.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import msi
import package
import third_party
from common import ROOT, UPGRADE_CODE, catalogue, executables, map_of, product_code, version_resource

SIGN = os.path.join(ROOT, 'release', 'sign.sh')


def sign(source, target, cert, key):
    subprocess.run(['bash', SIGN, source, target, cert, key], check=True)


def release(exe_dir, commit_file, outdir, version, cert=None, key=None):
    with open(commit_file, encoding='utf-8') as f:
        commit = f.read().strip()
    # What each map shows is read once: every file it names is looked up in dpkg.
    built = executables(exe_dir)
    # The executables name the publisher the package and the SBOM will: built
    # with the same catalogue (CMake's COLLECTION_CATALOGUE).
    publisher = catalogue()['publisher']
    for exe in built:
        company = version_resource(exe)['CompanyName']
        if company != publisher:
            raise SystemExit(f'{exe}: its CompanyName is {company!r}, the catalogue\'s publisher {publisher!r}: '
                             'build it with COLLECTION_CATALOGUE naming the same file')
    found = {os.path.basename(exe): third_party.components(map_of(exe)) for exe in built}
    if third_party.check_notices(third_party.merged(*found.values()),
                                 os.path.join(ROOT, 'THIRD-PARTY-NOTICES.txt')) != 0:
        raise SystemExit(1)
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    msi_path = os.path.join(outdir, f'collection-{version}-x64.msi')
    if cert:
        for exe in built:
            name = os.path.basename(exe)
            sign(exe, os.path.join(outdir, name), cert, key)
            shutil.copyfile(exe, os.path.join(outdir, name[:-len('.exe')] + '-unsigned.exe'))
        with tempfile.TemporaryDirectory() as staged:
            # The unsigned package: the reproducible bytes, built from the
            # unsigned executables.
            msi.build_msi(os.path.join(outdir, f'collection-{version}-x64-unsigned.msi'), version, exe_dir)
            signed_exe_msi = os.path.join(staged, 'signed-exe.msi')
            msi.build_msi(signed_exe_msi, version, outdir)
            sign(signed_exe_msi, msi_path, cert, key)
    else:
        for exe in built:
            shutil.copyfile(exe, os.path.join(outdir, os.path.basename(exe)))
        msi.build_msi(msi_path, version, outdir)
    with open(os.path.join(outdir, f'collection-{version}-codes.txt'), 'w', encoding='ascii', newline='') as f:
        f.write(f'ProductCode {product_code(version)}\r\nUpgradeCode {{{str(UPGRADE_CODE).upper()}}}\r\n')
    zip_path = package.write_zip(outdir, version, outdir)
    print(zip_path)
    third_party.sbom(found, outdir, version, commit, os.path.join(outdir, f'collection-{version}.cdx.json'),
                     [msi_path, zip_path, os.path.join(outdir, f'collection-{version}-codes.txt')])
    package.write_sums(outdir)


def main():
    if len(sys.argv) not in (5, 7):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    release(*sys.argv[1:])
    return 0


if __name__ == '__main__':
    sys.exit(main())
