#!/usr/bin/env python3
"""What third-party code the linker put into the release's executables,
read from their linker maps, and what the release says about it.

Usage: third_party.py sbom EXE_DIR VERSION COMMIT OUT [FILE...]
                                                  the CycloneDX 1.6 SBOM of the
                                                  executables in EXE_DIR (their
                                                  maps beside them), the files
                                                  packaging/files.txt lists and
                                                  each FILE (the package, the
                                                  zip), with their hashes
       third_party.py check-notices MAP NOTICES   every component in the
                                                  notices, at the version
                                                  the build used

Every archive member and object file that the map shows from outside the
build folder must belong to a component below; one that does not stops both
commands, so a new piece of the toolchain cannot reach the exe unnoticed.
Each component's version is that of the Debian package owning the file the
linker read (dpkg), so it is what the build used, not what was expected.
The SBOM is the same bytes for the same inputs: its time is SOURCE_DATE_EPOCH
(the commit's time unless set) and its serial number is derived from its
content.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import uuid

from common import ROOT, catalogue, epoch, executables, map_of, sha256, staged_release_files

# name -> (licence as an SPDX expression, description, files linked from)
COMPONENTS = {
    'libstdc++': ('GPL-3.0-or-later WITH GCC-exception-3.1',
                  'The GNU C++ standard library, part of GCC',
                  {'libstdc++.a'}),
    'libgcc': ('GPL-3.0-or-later WITH GCC-exception-3.1',
               "GCC's low-level runtime, part of GCC",
               {'libgcc.a', 'libgcc_eh.a', 'crtbegin.o', 'crtend.o'}),
    'mingw-w64-crt': ('ZPL-2.1 AND LicenseRef-gdtoa AND LicenseRef-public-domain',
                      'The mingw-w64 C runtime start-up and support code',
                      {'crt2.o', 'libmingw32.a', 'libmingwex.a', 'libmsvcrt.a', 'libmoldname.a', 'libuuid.a',
                       'libkernel32.a', 'libadvapi32.a', 'libuser32.a', 'libshell32.a', 'libole32.a',
                       'libbcrypt.a'}),
    'winpthreads': ('MIT AND BSD-3-Clause',
                    'The mingw-w64 POSIX threads library',
                    {'libpthread.a', 'libwinpthread.a'}),
}

# The import libraries among those files, and the DLL each one names: the
# link takes no code from them but a reference to that DLL, which Windows
# loads from System32 when the executable starts (tests/release/
# check-imports.sh holds collection.exe to kernel32.dll and msvcrt.dll;
# collection-report.exe takes advapi32.dll and shell32.dll too, collection-task.exe advapi32,
# bcrypt, ole32 and shell32).
IMPORT_LIBRARIES = {'libkernel32.a': 'kernel32.dll', 'libmsvcrt.a': 'msvcrt.dll', 'libadvapi32.a': 'advapi32.dll',
                    'libuser32.a': 'user32.dll', 'libshell32.a': 'shell32.dll', 'libole32.a': 'ole32.dll',
                    'libbcrypt.a': 'bcrypt.dll'}
SYSTEM_LIBRARIES = {
    'kernel32.dll': 'The Windows API: processes, files, consoles',
    'msvcrt.dll': 'The C runtime of Windows',
    'shell32.dll': 'The Windows shell, for the command line split into arguments and the known folders',
    'advapi32.dll': 'The Windows registry and security: the task\'s record, a file\'s owner',
    'bcrypt.dll': "Windows' cryptographic primitives, for its random source",
    'ole32.dll': 'COM, for the memory the known folders are returned in',
}
# The release's executables, as the SBOM describes them.
DESCRIPTIONS = {
    'collection.exe': 'Records the identity of a Windows host in collection.txt',
    'collection-report.exe': 'Reports shared and placeholder identities, bad and stale files across collected '
                             'collection.txt files',
    'collection-task.exe': "The daily task's program: runs collection.exe as SYSTEM, keeps the run's record and "
                           'copies collection.txt to the drop share',
}

# The licences that have no SPDX identifier: the name a scanner shows, and
# the line of THIRD-PARTY-NOTICES.txt after which their text stands, indented.
LICENSE_REFS = {
    'LicenseRef-gdtoa': ("gdtoa (David M. Gay's and Lucent Technologies' permission notices)",
                         "from David M. Gay's gdtoa:"),
    'LicenseRef-public-domain': ('public domain', 'and the headers it is built from:'),
}
NOTICES = os.path.join(ROOT, 'THIRD-PARTY-NOTICES.txt')
def supplier():
    """Who supplies the release, from the catalogue (common.catalogue()): its
    publisher, and its information URL where given."""
    fields = catalogue()
    found = {'name': fields['publisher']}
    if fields['information_url']:
        found['url'] = [fields['information_url']]
    return found
DEBIAN = {'name': 'Debian', 'url': ['https://www.debian.org/']}


def linked_files(map_path):
    """The files outside the build folder that the link took code from: the
    archives of the members it included, and the object files it loaded."""
    files = set()
    section = None
    with open(map_path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if line.startswith('Archive member included'):
                section = 'archive'
                continue
            if line.startswith(('Discarded input sections', 'Memory Configuration',
                                'Allocating common', 'Linker script and memory map')):
                section = 'script' if line.startswith('Linker script') else None
                continue
            if section == 'archive':
                m = re.match(r'(/\S+?\.a)\(', line)
                if m:
                    files.add(os.path.realpath(m.group(1)))
            elif section == 'script':
                m = re.match(r'LOAD (/\S+\.o)$', line.strip())
                if m:
                    files.add(os.path.realpath(m.group(1)))
    return files


def owner(path):
    """The Debian package that owns a file, and its version and architecture."""
    out = subprocess.run(['dpkg-query', '-S', path], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f'{path}: no Debian package owns it')
    package = out.stdout.split(':', 1)[0].strip()
    fields = subprocess.run(['dpkg-query', '-W', '-f=${Version} ${Architecture}', package],
                            capture_output=True, text=True, check=True).stdout.split()
    return package, fields[0], fields[1]


def components(map_path):
    """name -> (package, version, architecture, sorted linked file names), for
    each component the map shows."""
    found = {}
    for path in sorted(linked_files(map_path)):
        base = os.path.basename(path)
        name = next((n for n, (_, _, names) in COMPONENTS.items() if base in names), None)
        if name is None:
            raise SystemExit(f'{path}: linked into collection.exe, but belongs to no known component; '
                             'add it to release/third_party.py and THIRD-PARTY-NOTICES.txt')
        package, version, arch = owner(path)
        seen = found.setdefault(name, (package, version, arch, []))
        if seen[:3] != (package, version, arch):
            raise SystemExit(f'{name}: linked from two packages, {seen[:3]} and {(package, version, arch)}')
        seen[3].append(base)
    return found


def debian_codename():
    """The build machine's Debian release (bookworm), or '' when unknown."""
    try:
        with open('/etc/os-release') as f:
            return dict(re.findall(r'^(\w+)="?([^"\n]*)"?$', f.read(), re.M)).get('VERSION_CODENAME', '')
    except OSError:
        return ''


def purl(package, version, arch, codename):
    quoted = version.replace('%', '%25').replace('+', '%2B').replace(':', '%3A')
    qualifiers = f'arch={arch}' + (f'&distro=debian-{codename}' if codename else '')
    return f'pkg:deb/debian/{package}@{quoted}?{qualifiers}'


def indented_text(notices, after):
    """The indented lines that follow the line ending with `after`, dedented:
    a licence's text as the notices give it."""
    lines = notices.splitlines()
    start = next(i for i, line in enumerate(lines) if line.endswith(after)) + 1
    block = []
    for line in lines[start:]:
        if line and not line.startswith('    '):
            break
        block.append(line[4:])
    return '\n'.join(block).strip('\n') + '\n'


def licenses(expression, notices):
    """A component's licences as scanners read them: the SPDX expression where
    every part has an identifier, otherwise one licence object per part, those
    without an identifier named and with their text."""
    parts = expression.split(' AND ')
    if not any(p in LICENSE_REFS for p in parts):
        return [{'expression': expression}]
    found = []
    for part in parts:
        if part in LICENSE_REFS:
            name, after = LICENSE_REFS[part]
            found.append({'license': {'bom-ref': part, 'name': name,
                                      'text': {'contentType': 'text/plain', 'content': indented_text(notices, after)}}})
        else:
            found.append({'license': {'id': part}})
    return found


def loads(found):
    """The DLLs of Windows that the import libraries among `found`'s files
    link to."""
    return {IMPORT_LIBRARIES[f] for _, _, _, files in found.values() for f in files if f in IMPORT_LIBRARIES}


def merged(*founds):
    """components() of several maps as one: each component once, with the
    files any of them took from it."""
    out = {}
    for found in founds:
        for name, (package, version, arch, files) in found.items():
            seen = out.setdefault(name, (package, version, arch, []))
            if seen[:3] != (package, version, arch):
                raise SystemExit(f'{name}: two versions in one release, {seen[:3]} and {(package, version, arch)}')
            seen[3].extend(f for f in files if f not in seen[3])
    return out


def sbom(found, exe_dir, version, commit, out, files=()):
    """The SBOM of the executables in EXE_DIR (common.EXECUTABLES; `found`
    has the components of each one's map, by name: components()), the files
    of packaging/files.txt as the release stages them, and each of `files`
    (the package, the zip), with their hashes. collection.exe is the
    product; the other executables and the files are components of it."""
    codename = debian_codename()
    stamp = time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(epoch()))
    exes = executables(exe_dir)
    with open(NOTICES, encoding='utf-8') as f:
        notices = f.read()
    parts = []
    everything = merged(*found.values())
    loaded = set().union(*(loads(f) for f in found.values()))
    for name, (package, pversion, arch, linked) in sorted(everything.items()):
        expression, description, _ = COMPONENTS[name]
        static = sorted(f for f in linked if f not in IMPORT_LIBRARIES)
        imports = sorted(f for f in linked if f in IMPORT_LIBRARIES)
        if static:
            description += f'; linked statically from {", ".join(static)}'
        if imports:
            description += (f'; its import libraries {", ".join(imports)} link the executables to '
                            f'{", ".join(IMPORT_LIBRARIES[f] for f in imports)}')
        parts.append({
            'type': 'library',
            'bom-ref': name,
            'name': name,
            'version': pversion,
            'description': description,
            'scope': 'required',
            'supplier': DEBIAN,
            'licenses': licenses(expression, notices),
            'purl': purl(package, pversion, arch, codename),
            'properties': [{'name': 'collection:debian-package', 'value': package},
                           {'name': 'collection:license-expression', 'value': expression}],
        })
    # What Windows provides: loaded from System32 when an executable starts,
    # part of no release file.
    for dll in sorted(loaded):
        parts.append({
            'type': 'library',
            'bom-ref': dll,
            'name': dll,
            'description': f'{SYSTEM_LIBRARIES.get(dll, "A library of Windows")}; part of Windows, loaded from '
                           'System32 at run time, not in the release',
            'scope': 'required',
            'supplier': {'name': 'Microsoft'},
            'licenses': [{'license': {'name': 'Microsoft Windows: under the licence of the Windows it runs on'}}],
            'properties': [{'name': 'collection:provided-by', 'value': 'Windows'}],
        })

    def application(exe):
        name = os.path.basename(exe)
        return {
            'type': 'application',
            'bom-ref': f'{name[:-len(".exe")]}@{version}',
            'supplier': supplier(),
            'name': name[:-len('.exe')],
            'version': version,
            'description': DESCRIPTIONS[name],
            'licenses': [{'license': {'id': 'MIT'}}],
            'hashes': [{'alg': 'SHA-256', 'content': sha256(exe)}],
            'properties': [{'name': 'collection:commit', 'value': commit},
                           {'name': 'collection:file', 'value': name}],
        }

    product = application(exes[0])
    # Where the catalogue points: the organisation's pages for the product.
    fields = catalogue()
    references = [{'type': kind, 'url': fields[key], **({'comment': comment} if comment else {})}
                  for key, kind, comment in (('information_url', 'website', ''), ('support_url', 'support', ''),
                                             ('privacy_url', 'other', 'privacy statement'))
                  if fields[key]]
    if references:
        product['externalReferences'] = references
    dependencies = []
    for exe in exes:
        of = found[os.path.basename(exe)]
        dependencies.append({'ref': f'{os.path.basename(exe)[:-len(".exe")]}@{version}',
                             'dependsOn': sorted(of) + sorted(loads(of))})
    apps = [application(exe) for exe in exes[1:]]
    # Every other file the release carries, as the zip and the package hold
    # it (DEPLOYMENT.md is the release's own copy).
    # The project's own files are MIT; a container (the package, the zip)
    # holds the executables, so it carries their components' licences too.
    held = ['MIT']
    for name in sorted(everything):
        for part in COMPONENTS[name][0].split(' AND '):
            part = f'({part})' if ' WITH ' in part else part
            if part not in held:
                held.append(part)
    containers = {os.path.basename(path) for path in files if path.endswith(('.msi', '.zip'))}

    def carried_file(path):
        name = os.path.basename(path)
        expression = ' AND '.join(held) if name in containers else 'MIT'
        return {'type': 'file', 'bom-ref': f'file:{name}', 'name': name,
                'licenses': [{'expression': expression}],
                'hashes': [{'alg': 'SHA-256', 'content': sha256(path)}]}
    with tempfile.TemporaryDirectory() as staging:
        carried = [carried_file(path) for path in staged_release_files(exes[0], version, staging) + list(files)]
    bom = {
        '$schema': 'http://cyclonedx.org/schema/bom-1.6.schema.json',
        'bomFormat': 'CycloneDX',
        'specVersion': '1.6',
        'serialNumber': '',
        'version': 1,
        'metadata': {
            'timestamp': stamp,
            'tools': {'components': [{
                'type': 'application',
                'supplier': supplier(),
                'name': 'third_party.py',
                'version': version,
                'description': "collection's release script: the components from the linker maps, "
                               'their versions from dpkg',
            }]},
            'supplier': supplier(),
            'manufacturer': supplier(),
            'component': dict(product, name='collection'),
        },
        'components': parts + apps + carried,
        'dependencies': dependencies + [{'ref': p['bom-ref'], 'dependsOn': []} for p in parts],
    }
    # The serial number names this BOM: the same content, the same number.
    content = json.dumps(bom, sort_keys=True).encode()
    bom['serialNumber'] = 'urn:uuid:' + str(uuid.uuid5(uuid.NAMESPACE_URL, hashlib.sha256(content).hexdigest()))
    with open(out + '.new', 'w', newline='\n') as f:
        json.dump(bom, f, indent=2, ensure_ascii=False)
        f.write('\n')
    os.replace(out + '.new', out)


def check_notices(found, notices):
    """Whether the notices name every component `found` in the map
    (components()), at the version the build used; prints what they lack."""
    with open(notices, encoding='utf-8') as f:
        text = f.read()
    problems = []
    for name, (package, version, _, _) in sorted(found.items()):
        if not re.search(rf'^\d+\. {re.escape(name)} ', text, re.M):
            problems.append(f'{name}: no section in {notices}')
        if f'Debian package: {package} {version}\n' not in text:
            problems.append(f'{name}: {notices} does not give the version used, "{package} {version}"')
    for line in problems:
        print(line)
    return 1 if problems else 0


def main():
    if len(sys.argv) >= 6 and sys.argv[1] == 'sbom':
        found = {os.path.basename(exe): components(map_of(exe)) for exe in executables(sys.argv[2])}
        sbom(found, *sys.argv[2:6], sys.argv[6:])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == 'check-notices':
        return check_notices(components(sys.argv[2]), sys.argv[3])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
