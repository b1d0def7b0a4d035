#!/usr/bin/env python3
"""Builds the Windows Installer package of a release with wixl, the same
bytes for the same inputs.

Usage: msi.py OUT.msi VERSION EXE REPORT

The package installs EXE as collection.exe, REPORT as collection-report.exe,
and the files that packaging/files.txt lists, into C:\\Program Files\\collection;
packaging/collection.wxs names them all. What wixl cannot write is added
after it with msibuild: the data folder C:\\ProgramData\\collection's ACL
(an MsiLockPermissionsEx row), the custom actions that register, keep and
delete the daily task and clear what stood in the data folder before the
install (CustomAction rows with a directory source, and their place in the
InstallExecuteSequence), and the launch condition on the version of
Windows. The File table's row of collection.exe gets the version of EXE's
version resource, which wixl leaves empty, so that Windows Installer
compares it as a versioned file (its MsiFileHash row, only for unversioned
files, goes).

What wixl would make different at each build is fixed here:
- the ProductCode is derived from the version (every version is a new
  product, and a major upgrade of the one before);
- the package code (the summary's revision number) is derived from the
  content: the version, the .wxs, what is added after wixl and every file;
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

from common import ROOT, UPGRADE_CODE, file_epoch, product_code, staged_release_files, version_resource

WXS = os.path.join(ROOT, 'packaging', 'collection.wxs')

# C:\ProgramData\collection: owned by Administrators, SYSTEM and
# Administrators full control, no one else any access, nothing inherited
# from ProgramData (P). Owner Rights gets read-control only, so that the
# owner's implicit right to change this ACL goes too, should the owner not
# be changed (Users may create folders in ProgramData, so the folder may be
# a user's before the install). Well-known SIDs only: BA, SY and OW read the
# same on every language of Windows.
DATA_FOLDER_SDDL = 'O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)'

# The daily task is the package's: registered from the installed
# collection-task.xml by schtasks.exe of System32 on install, repair and
# upgrade, deleted on removal. Each action is deferred and not impersonated
# (it runs as LocalSystem, in the installation's transaction) and ends the
# installation with its status when that is not 0; each has a rollback
# action, scheduled before it, that undoes it when a later step fails.
# Types: 34, an executable with a working folder (Source), + 0x400 in the
# script + 0x800 not impersonated = 3106; rollback-only (0x100) and with its
# status ignored (0x40) = 3426.
SCHTASKS = '"[System64Folder]schtasks.exe"'
REGISTER = f'{SCHTASKS} /Create /TN collection /XML "[INSTALLDIR]collection-task.xml" /F'
DELETE = f'{SCHTASKS} /Delete /TN collection /F'
# cmd.exe of System32 with /d: no AutoRun command of the registry runs.
CMD = '"[System64Folder]cmd.exe" /d /s /c'
# A removal that must leave no task, whether or not the task is there (it
# may have been deleted by hand): the task is registered again, its status
# ignored, and the deletion's status is the action's. No query is needed to
# tell "not there" from "could not delete".
DELETE_WHATEVER_IS_THERE = f'{CMD} "{REGISTER} >nul 2>&1 & {DELETE}"'
# What stands in the data folder as collection.txt before the product is
# installed (a first install, or an upgrade from a version whose folder
# users could write to) is someone else's. rd removes an empty folder or a
# link to a folder, as the link; del only what is not a folder (on a
# folder it would empty it), hidden, system and read-only files too; a
# folder that holds anything is not emptied, and the install fails while
# anything is left under that name. It runs long after CreateFolders has
# set the folder's ACL, so nobody else can put anything there again. The
# parentheses matter: "if" takes the rest of its line as its command.
PLANTED = '"[DATADIR]collection.txt"'
CLEAR_PLANTED = (f'{CMD} "rd /q {PLANTED} 2>nul & (if not exist "[DATADIR]collection.txt\\*" '
                 f'del /f /q /a:-d {PLANTED} 2>nul) & if exist {PLANTED} (exit 1) else (exit 0)"')

TASK_ACTIONS = [
    # (action, type, target, condition, sequence), all from System64Folder
    ('RestoreTaskOnRollback', 3426, REGISTER, 'REMOVE="ALL"', 1700),
    ('DeleteTask', 3106, DELETE_WHATEVER_IS_THERE, 'REMOVE="ALL"', 1701),
    # Only a first install (or an upgrade) deletes the task when it rolls
    # back: a repair that fails keeps the task it found or made.
    ('DeleteTaskOnRollback', 3426, DELETE, 'NOT Installed', 6500),
    ('RegisterTask', 3106, REGISTER, 'NOT REMOVE="ALL"', 6501),
    # Last, so that an install failing before it has removed nothing.
    ('RemovePlantedRecord', 3106, CLEAR_PLANTED, 'NOT Installed AND NOT REMOVE="ALL"', 6590),
]

# SHARE, the drop share the wrapper copies collection.txt to, is kept in
# HKLM\Software\collection (64-bit view) as Share, where only administrators
# may write; the Share component, whose registry value that is, is
# installed only when SHARE is set. A later install (an upgrade, a repair)
# reads it back (AppSearch), unless SHARE is given on its command line: that
# value is saved before the search and put back after it. Type 51 sets a
# property (Source) to a formatted text (Target).
SHARE_SEARCH = ('SavedShare', 2, 'Software\\collection', 'Share', 2 | 16)  # HKLM, a raw value, 64-bit view
SHARE_ACTIONS = [
    # (action, type, source, target, condition, sequence), in both sequences
    ('KeepGivenShare', 51, 'SHARE_GIVEN', '[SHARE]', 'SHARE', 10),
    ('AppSearch', None, None, None, '', 11),
    ('UseGivenShare', 51, 'SHARE', '[SHARE_GIVEN]', 'SHARE_GIVEN', 12),
]
SECURE_PROPERTIES = 'SHARE;SHARE_GIVEN;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED'

# Windows 7 and Server 2008 R2 (6.1) and older have no Get-NetAdapter; an
# installed product can always be removed.
LAUNCH_CONDITION = ('Installed OR VersionNT >= 602',
                    'collection needs Windows 8, Windows Server 2012 or a later version of Windows.')


def idt(table, columns, types, keys, rows):
    """A table in Windows Installer's text archive form."""
    lines = ['\t'.join(columns), '\t'.join(types), '\t'.join([table] + keys)]
    lines += ['\t'.join(str(v) for v in row) for row in rows]
    return ''.join(line + '\r\n' for line in lines)


def added_tables():
    """What the package holds beyond wixl's output: {table: text archive},
    imported with msibuild."""
    return {
        'MsiLockPermissionsEx': idt('MsiLockPermissionsEx', ['MsiLockPermissionsEx', 'LockObject', 'Table', 'SDDLText', 'Condition'],
                                    ['s72', 's72', 's32', 's0', 'S255'], ['MsiLockPermissionsEx'],
                                    [('DataFolderAcl', 'DATADIR', 'CreateFolder', DATA_FOLDER_SDDL, '')]),
        'CustomAction': idt('CustomAction', ['Action', 'Type', 'Source', 'Target', 'ExtendedType'],
                            ['s72', 'i2', 'S72', 'S255', 'I4'], ['Action'],
                            [(a, t, 'System64Folder', target, '') for a, t, target, _, _ in TASK_ACTIONS]
                            + [(a, t, source, target, '') for a, t, source, target, _, _ in SHARE_ACTIONS if t]),
        'RegLocator': idt('RegLocator', ['Signature_', 'Root', 'Key', 'Name', 'Type'],
                          ['s72', 'i2', 's255', 'S255', 'I2'], ['Signature_'], [SHARE_SEARCH]),
        'AppSearch': idt('AppSearch', ['Property', 'Signature_'], ['s72', 's72'], ['Property', 'Signature_'],
                         [('SHARE', SHARE_SEARCH[0])]),
    }


def added_rows():
    """Rows added to tables wixl already wrote, as msibuild queries."""
    queries = ["INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) "
               "VALUES ('System64Folder', 'TARGETDIR', '.')",
               "INSERT INTO `LaunchCondition` (`Condition`, `Description`) "
               f"VALUES ('{LAUNCH_CONDITION[0]}', '{LAUNCH_CONDITION[1]}')"]
    for action, _, _, condition, sequence in TASK_ACTIONS:
        queries.append("INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                       f"VALUES ('{action}', '{condition}', {sequence})")
    for table in ('InstallUISequence', 'InstallExecuteSequence'):
        for action, _, _, _, condition, sequence in SHARE_ACTIONS:
            queries.append(f"INSERT INTO `{table}` (`Action`, `Condition`, `Sequence`) "
                           f"VALUES ('{action}', '{condition}', {sequence})")
    queries += ["UPDATE `Component` SET `Condition` = 'SHARE' WHERE `Component` = 'Share'",
                f"UPDATE `Property` SET `Value` = '{SECURE_PROPERTIES}' WHERE `Property` = 'SecureCustomProperties'"]
    return queries


def package_code(version, files):
    """From the content: the version, the .wxs, what is added after wixl
    and each file the package carries, by the name it has there."""
    h = hashlib.sha256()
    added = ''.join(added_tables().values()) + '\n'.join(added_rows())
    for part in (version.encode(), open(WXS, 'rb').read(), added.encode()):
        h.update(hashlib.sha256(part).digest())
    for path in files:
        h.update(os.path.basename(path).encode() + b'\0')
        with open(path, 'rb') as f:
            h.update(hashlib.sha256(f.read()).digest())
    return '{' + str(uuid.uuid5(UPGRADE_CODE, h.hexdigest())).upper() + '}'


def build_msi(out, version, exe, report):
    """The package of EXE and REPORT at VERSION, written to OUT."""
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
        files = [os.path.join(staged, 'collection.exe'), os.path.join(staged, 'collection-report.exe')]
        shutil.copyfile(exe, files[0])
        shutil.copyfile(report, files[1])
        files += staged_release_files(exe, version, staged)
        for path in files:
            os.utime(path, (stamp, stamp))
        built = os.path.join(tmp, 'collection.msi')
        # wixl finds an absolute Source path nowhere, so the files are named
        # from the staging folder's parent.
        subprocess.run(fake + ['wixl', '--arch', 'x64', '-D', f'Version={version}',
                               '-D', f"ProductCode={product_code(version).strip('{}')}", '-D', 'SourceDir=files',
                               '-o', built, WXS], check=True, env=env, cwd=tmp)
        for table, text in added_tables().items():
            path = os.path.join(tmp, table + '.idt')
            with open(path, 'w', newline='') as f:
                f.write(text)
            subprocess.run(fake + ['msibuild', built, '-i', path], check=True, env=env)
        queries = added_rows() + [f"UPDATE `File` SET `Version` = '{exe_version}', `Language` = '1033' "
                                  "WHERE `File` = 'collection.exe'",
                                  "DELETE FROM `MsiFileHash` WHERE `File_` = 'collection.exe'"]
        subprocess.run(fake + ['msibuild', built] + [a for q in queries for a in ('-q', q)], check=True, env=env)
        subprocess.run(fake + ['msibuild', built, '-s', 'collection', 'the collection authors', 'x64;1033',
                               package_code(version, files)], check=True, env=env)
        shutil.move(built, out + '.new')
    os.replace(out + '.new', out)


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_msi(*sys.argv[1:5])
    print(os.path.abspath(sys.argv[1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
