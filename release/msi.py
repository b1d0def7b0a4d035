#!/usr/bin/env python3
"""Builds the Windows Installer package of a release with wixl, the same
bytes for the same inputs.

Usage: msi.py OUT.msi VERSION EXE_DIR

The package installs the executables of EXE_DIR (collection.exe,
collection-report.exe, collection-task.exe) and the files that
packaging/files.txt lists, into C:\\Program Files\\collection;
packaging/collection.wxs names them all. What wixl cannot write is added
after it with msibuild, from the tables below, which the release test
reads too: the ACL of HKLM\\Software\\collection (an MsiLockPermissionsEx
row), the custom actions that register, keep and delete the daily task,
make the data folder the package's and check the share (CustomAction rows
with a directory source, and their place in the InstallExecuteSequence),
what keeps SHARE across installs, and the launch condition on the version
of Windows. Each
executable's File row gets the version of its version resource, which wixl
leaves empty, so that Windows Installer compares it as a versioned file
(its MsiFileHash row, only for unversioned files, goes).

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

from common import (ROOT, UPGRADE_CODE, catalogue, executables, file_epoch, product_code, staged_release_files,
                    version_resource)

WXS = os.path.join(ROOT, 'packaging', 'collection.wxs')

# C:\ProgramData\collection gets its owner and ACL from collection-task.exe
# --prepare-data-folder, which makes it with them (CreateDirectoryW with a
# security descriptor: it never has ProgramData's inherited ACL, not for a
# moment) after moving aside whatever the package did not make, and which
# every run checks them against: that one program holds the one definition.
# No MsiLockPermissionsEx row sets them a second time after the fact.
# HKLM\Software\collection, where the package keeps the share and
# collection-task its record of each run: SYSTEM and Administrators may
# change it, Users read it (a detection script need not be an
# administrator's).
REGISTRY_SDDL = 'O:BAG:SYD:PAI(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)'

# Every custom action is an executable, deferred and not impersonated (it
# runs as LocalSystem, in the installation's transaction), and ends the
# installation with its status when that is not 0, unless its status is
# ignored; each that changes something has a rollback action, scheduled
# before it. Types: 34, an executable with a working folder (Source),
# + 0x400 in the script + 0x800 not impersonated = 3106; + 0x40, its status
# ignored = 3170; rollback-only (0x100) with its status ignored = 3426.
# No action runs cmd.exe: what a command file did is collection-task.exe's.
SCHTASKS = '"[System64Folder]schtasks.exe"'
REGISTER = f'{SCHTASKS} /Create /TN collection /XML "[INSTALLDIR]collection-task.xml" /F'
DELETE = f'{SCHTASKS} /Delete /TN collection /F'
TASK_EXE = '"[INSTALLDIR]collection-task.exe"'

CUSTOM_ACTIONS = [
    # (action, type, source, target, condition, sequence)
    ('RestoreTaskOnRollback', 3426, 'System64Folder', REGISTER, 'REMOVE="ALL"', 1700),
    # The task registered again, its status ignored, then deleted: gone
    # whether or not it was deleted by hand, and the deletion's status says
    # so (Wine's schtasks cannot tell "not there" apart: /Query is missing).
    ('DeleteTask', 3106, 'INSTALLDIR', f'{TASK_EXE} --delete-task', 'REMOVE="ALL"', 1701),
    # At every install, upgrade and repair, once the files are in place and
    # before CreateFolders (moved after InstallFiles for it): the data folder
    # the package's, made with its owner and ACL, whatever else stood there
    # moved aside as itself; a good collection.txt in the package's folder
    # kept as it is.
    ('PrepareDataFolder', 3106, 'INSTALLDIR', f'{TASK_EXE} --prepare-data-folder', 'NOT REMOVE="ALL"', 4001),
    # Only a first install (or an upgrade) deletes the task when it rolls
    # back: a repair that fails keeps the task it found or made.
    ('DeleteTaskOnRollback', 3426, 'System64Folder', DELETE, 'NOT Installed', 6500),
    ('RegisterTask', 3106, 'System64Folder', REGISTER, 'NOT REMOVE="ALL"', 6501),
    # A share given on this command line, as written to the registry, by the
    # rule every run applies: a refused one fails the install.
    ('CheckShare', 3106, 'INSTALLDIR', f'{TASK_EXE} --check-share', 'ShareGiven AND NOT REMOVE="ALL"', 6502),
    # No first run here: the task's registration trigger starts it a minute
    # after the task is registered, under the task's time limit, so the
    # install never waits for PowerShell.
]
CREATE_FOLDERS_SEQUENCE = 4002

# SHARE, the drop share collection-task copies collection.txt to, is kept in
# HKLM\Software\collection (64-bit view) as Share; the Share component, whose
# registry value that is, is installed only when SHARE is set. It is taken
# only at a first install or an upgrade, which need an administrator: at a
# repair or any other maintenance, which a standard user may start, a SHARE
# on the command line is dropped (ForgetGivenShare) and the stored value is
# read back (AppSearch). At a first install or an upgrade the given value is
# saved before the search (which would replace it by the older version's)
# and put back after it. ShareGiven is private: nobody can pass it. Type 51
# sets a property (Source) to a formatted text (Target); no text removes it.
SHARE_SEARCH = ('SavedShare', 2, 'Software\\collection', 'Share', 2 | 16)  # HKLM, a raw value, 64-bit view
SHARE_ACTIONS = [
    # (action, type, source, target, condition, sequence), in both sequences
    ('ForgetGivenShare', 51, 'SHARE', '', 'Installed', 9),
    ('KeepGivenShare', 51, 'ShareGiven', '[SHARE]', 'SHARE AND NOT Installed', 10),
    ('AppSearch', None, None, None, '', 11),
    ('UseGivenShare', 51, 'SHARE', '[ShareGiven]', 'ShareGiven AND NOT Installed', 12),
]
SECURE_PROPERTIES = 'SHARE;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED'

# The key, created with the product and removed with it whole ('*'): the
# share and the run's record go on removal, also values set by hand.
REGISTRY_KEY = ('CollectionKey', 2, 'Software\\collection', '*', '', 'Registration')

# Windows 7 and Server 2008 R2 (6.1) and older have no Get-NetAdapter; an
# installed product can always be removed.
LAUNCH_CONDITION = ('Installed OR VersionNT >= 602',
                    'collection needs Windows 8, Windows Server 2012 or a later version of Windows.')

# The executables and the File rows wixl gives them (collection.wxs).
FILE_ROWS = {'collection.exe': 'collection.exe', 'collection-report.exe': 'collection_report.exe',
             'collection-task.exe': 'collection_task.exe'}


def added_tables():
    """The tables wixl does not write, as (columns, types, keys, rows); the
    rows in the columns' order, as msiinfo exports them."""
    return {
        'MsiLockPermissionsEx': (['MsiLockPermissionsEx', 'LockObject', 'Table', 'SDDLText', 'Condition'],
                                 ['s72', 's72', 's32', 's0', 'S255'], ['MsiLockPermissionsEx'],
                                 [('RegistryAcl', REGISTRY_KEY[0], 'Registry', REGISTRY_SDDL, '')]),
        'CustomAction': (['Action', 'Type', 'Source', 'Target', 'ExtendedType'], ['s72', 'i2', 'S72', 'S255', 'I4'],
                         ['Action'],
                         [(a, t, source, target, '') for a, t, source, target, _, _ in CUSTOM_ACTIONS]
                         + [(a, t, source, target, '') for a, t, source, target, _, _ in SHARE_ACTIONS if t]),
        'RegLocator': (['Signature_', 'Root', 'Key', 'Name', 'Type'], ['s72', 'i2', 's255', 'S255', 'I2'],
                       ['Signature_'], [SHARE_SEARCH]),
        'AppSearch': (['Property', 'Signature_'], ['s72', 's72'], ['Property', 'Signature_'],
                      [('SHARE', SHARE_SEARCH[0])]),
    }


def added_rows():
    """Rows added to tables wixl wrote: {table: (columns, rows)}."""
    sequence = ['Action', 'Condition', 'Sequence']
    share = [(a, c, n) for a, _, _, _, c, n in SHARE_ACTIONS]
    return {
        'Directory': (['Directory', 'Directory_Parent', 'DefaultDir'], [('System64Folder', 'TARGETDIR', '.')]),
        'LaunchCondition': (['Condition', 'Description'], [LAUNCH_CONDITION]),
        'InstallExecuteSequence': (sequence, [(a, c, n) for a, _, _, _, c, n in CUSTOM_ACTIONS] + share),
        'InstallUISequence': (sequence, share),
        'Registry': (['Registry', 'Root', 'Key', 'Name', 'Value', 'Component_'], [REGISTRY_KEY]),
    }


def changed_rows():
    """What is changed in rows wixl wrote: (table, {column: value}, {column: value it is found by})."""
    return [
        ('InstallExecuteSequence', {'Sequence': CREATE_FOLDERS_SEQUENCE}, {'Action': 'CreateFolders'}),
        ('Component', {'Condition': 'SHARE'}, {'Component': 'Share'}),
        ('Property', {'Value': SECURE_PROPERTIES}, {'Property': 'SecureCustomProperties'}),
    ]


def idt(table, columns, types, keys, rows):
    """A table in Windows Installer's text archive form."""
    lines = ['\t'.join(columns), '\t'.join(types), '\t'.join([table] + keys)]
    lines += ['\t'.join(str(v) for v in row) for row in rows]
    return ''.join(line + '\r\n' for line in lines)


def sql(value):
    # msibuild takes no NULL; an empty text is Windows Installer's null.
    if isinstance(value, int):
        return str(value)
    return "'" + value.replace("'", "''") + "'"


def queries():
    """added_rows() and changed_rows() as msibuild's queries."""
    out = []
    for table, (columns, rows) in added_rows().items():
        names = ', '.join(f'`{c}`' for c in columns)
        for row in rows:
            out.append(f"INSERT INTO `{table}` ({names}) VALUES ({', '.join(sql(v) for v in row)})")
    for table, values, where in changed_rows():
        sets = ', '.join(f'`{c}` = {sql(v)}' for c, v in values.items())
        conditions = ' AND '.join(f'`{c}` = {sql(v)}' for c, v in where.items())
        out.append(f'UPDATE `{table}` SET {sets} WHERE {conditions}')
    return out


def catalogued_wxs(fields):
    """The .wxs with the organisation's catalogue fields (common.catalogue()):
    the publisher as Manufacturer, the contact as ARPCONTACT, the support and
    information URLs as ARPHELPLINK and ARPURLINFOABOUT, the icon as
    ARPPRODUCTICON, each only where given. The project's own catalogue gives
    the .wxs as it stands, byte for byte."""
    with open(WXS, encoding='utf-8') as f:
        text = f.read()
    own = 'the collection authors'
    def escaped(value):
        return value.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
    text = text.replace(f'Manufacturer="{own}"', f'Manufacturer="{escaped(fields["publisher"])}"')
    contact = f'<Property Id="ARPCONTACT" Value="{own}"/>'
    if contact not in text:
        raise SystemExit(f'{WXS}: no ARPCONTACT line to give the contact')
    lines = [f'<Property Id="ARPCONTACT" Value="{escaped(fields["contact"] or fields["publisher"])}"/>']
    for key, prop in (('support_url', 'ARPHELPLINK'), ('information_url', 'ARPURLINFOABOUT')):
        if fields[key]:
            lines.append(f'<Property Id="{prop}" Value="{escaped(fields[key])}"/>')
    if fields['icon']:
        lines += ['<Icon Id="product.ico" SourceFile="product.ico"/>',
                  '<Property Id="ARPPRODUCTICON" Value="product.ico"/>']
    return text.replace(contact, '\n    '.join(lines))


def package_code(version, files, wxs_text=None):
    """From the content: the version, the .wxs (as the catalogue makes it:
    catalogued_wxs), what is added after wixl and each file the package
    carries, by the name it has there."""
    if wxs_text is None:
        wxs_text = catalogued_wxs(catalogue())
    h = hashlib.sha256()
    added = ''.join(idt(t, *definition) for t, definition in added_tables().items()) + '\n'.join(queries())
    for part in (version.encode(), wxs_text.encode(), added.encode()):
        h.update(hashlib.sha256(part).digest())
    for path in files:
        h.update(os.path.basename(path).encode() + b'\0')
        with open(path, 'rb') as f:
            h.update(hashlib.sha256(f.read()).digest())
    return '{' + str(uuid.uuid5(UPGRADE_CODE, h.hexdigest())).upper() + '}'


def build_msi(out, version, exe_dir):
    """The package of the executables in EXE_DIR at VERSION, written to OUT."""
    out = os.path.abspath(out)
    exes = executables(exe_dir)
    versions = {}
    for path in exes:
        versions[os.path.basename(path)] = version_resource(path)['FixedFileVersion']
        if versions[os.path.basename(path)] is None:
            raise SystemExit(f'{path}: no version resource')
    stamp = file_epoch()
    # A clock stopped at that time (no '@': a started one would move on).
    fake = ['faketime', '-f', time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(stamp))]
    env = dict(os.environ, TZ='UTC')
    with tempfile.TemporaryDirectory() as tmp:
        staged = os.path.join(tmp, 'files')
        os.mkdir(staged)
        files = []
        for path in exes:
            files.append(os.path.join(staged, os.path.basename(path)))
            shutil.copyfile(path, files[-1])
        files += staged_release_files(exes[0], version, staged)
        for path in files:
            os.utime(path, (stamp, stamp))
        built = os.path.join(tmp, 'collection.msi')
        fields = catalogue()
        wxs_text = catalogued_wxs(fields)
        wxs = os.path.join(tmp, 'collection.wxs')
        with open(wxs, 'w', encoding='utf-8', newline='') as f:
            f.write(wxs_text)
        if fields['icon']:
            shutil.copyfile(fields['icon'], os.path.join(tmp, 'product.ico'))
        # wixl finds an absolute Source path nowhere, so the files are named
        # from the staging folder's parent.
        subprocess.run(fake + ['wixl', '--arch', 'x64', '-D', f'Version={version}',
                               '-D', f"ProductCode={product_code(version).strip('{}')}", '-D', 'SourceDir=files',
                               '-o', built, wxs], check=True, env=env, cwd=tmp)
        for table, definition in added_tables().items():
            path = os.path.join(tmp, table + '.idt')
            with open(path, 'w', newline='') as f:
                f.write(idt(table, *definition))
            subprocess.run(fake + ['msibuild', built, '-i', path], check=True, env=env)
        # Each executable is a versioned file: Windows Installer compares its
        # version, and a file hash row is only for unversioned files.
        versioned = []
        for name, row in FILE_ROWS.items():
            versioned += [f"UPDATE `File` SET `Version` = '{versions[name]}', `Language` = '1033' WHERE `File` = '{row}'",
                          f"DELETE FROM `MsiFileHash` WHERE `File_` = '{row}'"]
        subprocess.run(fake + ['msibuild', built] + [a for q in queries() + versioned for a in ('-q', q)],
                       check=True, env=env)
        subprocess.run(fake + ['msibuild', built, '-s', 'collection', fields['publisher'], 'x64;1033',
                               package_code(version, files, wxs_text)], check=True, env=env)
        # Into place whole: a build that fails leaves no package, and an
        # earlier one as it was.
        try:
            shutil.move(built, out + '.new')
            os.replace(out + '.new', out)
        finally:
            if os.path.exists(out + '.new'):
                os.remove(out + '.new')


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_msi(*sys.argv[1:4])
    print(os.path.abspath(sys.argv[1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
