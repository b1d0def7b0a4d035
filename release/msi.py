#!/usr/bin/env python3
"""Builds the Windows Installer package of a release with wixl, the same
bytes for the same inputs.

Usage: msi.py OUT.msi VERSION EXE

The package installs EXE as collection.exe, and the files that
packaging/files.txt lists, into C:\\Program Files\\collection;
packaging/collection.wxs names them all. The data folder
C:\\ProgramData\\collection gets the ACL of DATA_FOLDER_SDDL, added after
wixl as an MsiLockPermissionsEx row (wixl has no element for it). The File
table's row of collection.exe gets the version of EXE's version resource,
which wixl leaves empty, so that Windows Installer compares it as a versioned
file (its MsiFileHash row, only for unversioned files, goes).

What wixl would make different at each build is fixed here:
- the ProductCode is derived from the version (every version is a new
  product, and a major upgrade of the one before);
- the package code (the summary's revision number) is derived from the
  content: the version, the .wxs, the ACL and every file;
- every time in the package (the summary's dates, the cabinet's file dates)
  is SOURCE_DATE_EPOCH, the commit's time unless set: files are staged with
  that date and wixl and msibuild run under faketime.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

from common import ROOT, file_epoch, staged_release_files, version_resource

WXS = os.path.join(ROOT, 'packaging', 'collection.wxs')
UPGRADE_CODE = uuid.UUID('5FC60455-C158-4356-9CE3-83EBDC3074D5')  # as in the .wxs; never changes

# C:\ProgramData\collection: SYSTEM and Administrators full control, Users
# read and execute, nothing inherited from ProgramData (P). Owner Rights gets
# read only too, so that whoever owned a folder that already existed (Users
# may create folders in ProgramData) keeps no implicit right to change this
# ACL. Well-known SIDs only: SY, BA, BU and OW read the same on every
# language of Windows.
DATA_FOLDER_SDDL = 'D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)(A;OICI;FRFX;;;OW)'

LOCK_TABLE = ('MsiLockPermissionsEx\tLockObject\tTable\tSDDLText\tCondition\r\n'
              's72\ts72\ts32\ts0\tS255\r\n'
              'MsiLockPermissionsEx\tMsiLockPermissionsEx\r\n'
              f'DataFolderAcl\tDATADIR\tCreateFolder\t{DATA_FOLDER_SDDL}\t\r\n')


def product_code(version):
    return str(uuid.uuid5(UPGRADE_CODE, f'collection {version}')).upper()


def package_code(version, files):
    """From the content: the version, the .wxs, the ACL and each file the
    package carries, by the name it has there."""
    h = hashlib.sha256()
    for part in (version.encode(), open(WXS, 'rb').read(), LOCK_TABLE.encode()):
        h.update(hashlib.sha256(part).digest())
    for path in files:
        h.update(os.path.basename(path).encode() + b'\0')
        with open(path, 'rb') as f:
            h.update(hashlib.sha256(f.read()).digest())
    return '{' + str(uuid.uuid5(UPGRADE_CODE, h.hexdigest())).upper() + '}'


def build_msi(out, version, exe):
    """The package of EXE at VERSION, written to OUT."""
    out = os.path.abspath(out)
    exe_version = version_resource(exe)['FixedFileVersion']
    if exe_version is None:
        raise SystemExit(f'{exe}: no version resource')
    stamp = file_epoch()
    # A clock stopped at that time (no '@': a started one would move on).
    fake = ['faketime', '-f', time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(stamp))]
    env = dict(os.environ, TZ='UTC')
    with tempfile.TemporaryDirectory() as tmp:
        staged = os.path.join(tmp, 'files')
        os.mkdir(staged)
        files = [os.path.join(staged, 'collection.exe')] + staged_release_files(exe, staged)
        shutil.copyfile(exe, files[0])
        for path in files:
            os.utime(path, (stamp, stamp))
        built = os.path.join(tmp, 'collection.msi')
        # wixl finds an absolute Source path nowhere, so the files are named
        # from the staging folder's parent.
        subprocess.run(fake + ['wixl', '--arch', 'x64', '-D', f'Version={version}',
                               '-D', f'ProductCode={product_code(version)}', '-D', 'SourceDir=files',
                               '-o', built, WXS], check=True, env=env, cwd=tmp)
        table = os.path.join(tmp, 'MsiLockPermissionsEx.idt')
        with open(table, 'w', newline='') as f:
            f.write(LOCK_TABLE)
        subprocess.run(fake + ['msibuild', built, '-i', table], check=True, env=env)
        subprocess.run(fake + ['msibuild', built, '-q',
                               f"UPDATE `File` SET `Version` = '{exe_version}', `Language` = '1033' "
                               "WHERE `File` = 'collection.exe'",
                               '-q', "DELETE FROM `MsiFileHash` WHERE `File_` = 'collection.exe'"],
                       check=True, env=env)
        subprocess.run(fake + ['msibuild', built, '-s', 'collection', 'the collection authors', 'x64;1033',
                               package_code(version, files)], check=True, env=env)
        shutil.move(built, out + '.new')
    os.replace(out + '.new', out)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_msi(*sys.argv[1:4])
    print(os.path.abspath(sys.argv[1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
