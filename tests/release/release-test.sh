#!/usr/bin/env bash
# The release flow both ways, on a built collection.exe and its linker map:
# unsigned, and signed with a throwaway self-signed certificate. Checks what
# the release folder holds, the zip's entries and the collection.exe it
# carries, the Windows Installer package as read back from its tables (files,
# codes, the data folder's owner and ACL, the custom actions of the daily task
# and of the data folder and their place in the sequence, the launch
# conditions), the codes file, the SBOM
# against the official CycloneDX schema, the notices against the map, and
# SHA256SUMS.
#
#   tests/release/release-test.sh EXE_DIR COMMIT_FILE
#
# EXE_DIR holds the built collection.exe, collection-report.exe and
# collection-task.exe with their linker maps.
set -euo pipefail
exe_dir=$(realpath "$1") commit_file=$(realpath "$2")
exe=$exe_dir/collection.exe report=$exe_dir/collection-report.exe map=$exe_dir/collection.map
exes="collection.exe collection-report.exe collection-task.exe"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'cd / && rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
entries() { python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"; }
carried() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$1" "$2"; }
# The rows of one table of a package, without its three header lines.
rows() { msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r' | sort; }
property() { rows "$1" Property | awk -F'\t' -v p="$2" '$1 == p {print $2}'; }
# The executables, then what packaging/files.txt lists, by name.
installed="$exes $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename | tr '\n' ' ' | sed 's/ $//')"
# Of those, the files of packaging/, which the release carries as they are.
packaged=$(grep '^packaging/' "$root/packaging/files.txt" | xargs -n1 basename)

# The output folder is made anew: what was in it before goes.
mkdir "$tmp/plain" && echo stray >"$tmp/plain/stray.txt"
python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/plain" 9.9.9 >/dev/null
cd "$tmp/plain"
[ "$(printf '%s ' *)" = "SHA256SUMS collection-9.9.9-codes.txt collection-9.9.9-win64.zip collection-9.9.9-x64.msi collection-9.9.9.cdx.json collection-report.exe collection-task.exe collection.exe " ] ||
  fail "unsigned release holds: $(printf '%s ' *)"
[ "$(awk '{print $2}' SHA256SUMS | tr '\n' ' ')" = "collection-9.9.9-codes.txt collection-9.9.9-win64.zip collection-9.9.9-x64.msi collection-9.9.9.cdx.json collection-report.exe collection-task.exe collection.exe " ] ||
  fail "SHA256SUMS: $(cat SHA256SUMS)"
sha256sum --quiet -c SHA256SUMS || fail "SHA256SUMS does not hold"
[ "$(entries collection-9.9.9-win64.zip)" = "$installed" ] || fail "zip entries: $(entries collection-9.9.9-win64.zip)"
for e in $exes; do
  cmp -s <(carried collection-9.9.9-win64.zip "$e") "$exe_dir/$e" || fail "the zip does not carry the built $e"
done
for f in $packaged; do
  cmp -s <(carried collection-9.9.9-win64.zip "$f") "$root/packaging/$f" || fail "the zip's $f is not packaging/$f"
done
python3 "$here/check-task.py" "$root/packaging/collection-task.xml" || fail "the task definition"
# Unix permissions: collection.exe executable, the rest plain files.
python3 - collection-9.9.9-win64.zip <<'EOF' || fail "the zip's file modes"
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    want = 0o100755 if info.filename.endswith('.exe') else 0o100644
    assert (info.create_system, info.external_attr >> 16) == (3, want), (info.filename, oct(info.external_attr >> 16))
EOF
echo "zip: $(entries collection-9.9.9-win64.zip)"

# The package, from its tables.
msi=collection-9.9.9-x64.msi
[ "$(rows $msi File | cut -f3 | sort | tr '\n' ' ')" = "$(tr ' ' '\n' <<<"$installed" | sort | tr '\n' ' ')" ] ||
  fail "package files: $(rows $msi File | cut -f3)"
mkdir files && (cd files && msiextract ../$msi >/dev/null)
for e in $exes; do
  cmp -s "files/collection/$e" "$exe_dir/$e" || fail "the package does not carry the built $e"
done
for f in $packaged; do
  cmp -s "files/collection/$f" "$root/packaging/$f" || fail "the package's $f is not packaging/$f"
done
# The guide as the release carries it: the example document of the build's
# commit and the product code of the release's version, everything else as
# in the source.
cmp -s "files/collection/DEPLOYMENT.md" <(carried collection-9.9.9-win64.zip DEPLOYMENT.md) ||
  fail "the package's DEPLOYMENT.md is not the zip's"
python3 - "$root/docs/DEPLOYMENT.md" files/collection/DEPLOYMENT.md "$(cat "$commit_file")" "$(property $msi ProductCode)" <<'EOF' ||
import re, sys
source, shipped = (open(p, encoding='utf-8').read() for p in sys.argv[1:3])
commit, code = sys.argv[3:5]
version = re.compile(r'"version": "[^"]*"')
assert version.search(shipped).group(0) == f'"version": "{commit}"', version.search(shipped).group(0)
line = re.compile(r'^\| Product code of this version \| `([^`]*)` \|$', re.M)
assert line.findall(shipped) == [code], line.findall(shipped)
strip = lambda text: line.sub('', version.sub('', text, count=1))
assert strip(source) == strip(shipped)
EOF
  fail "the release's DEPLOYMENT.md is not the source's with the example of commit $(cat "$commit_file") and the product code $(property $msi ProductCode)"
# Each executable's row carries its version, so Windows Installer compares
# it as a versioned file; the installed product's code where uninstall.cmd
# reads it.
for e in $exes; do
  exe_version=$(PYTHONPATH="$root/release" python3 -c \
    'import sys; from common import version_resource; print(version_resource(sys.argv[1])["FixedFileVersion"])' "$exe_dir/$e")
  [ "$(rows $msi File | awk -F'\t' -v e="$e" '$3 == e {print $5 "/" $6}')" = "$exe_version/1033" ] ||
    fail "the File row of $e: $(rows $msi File | grep "$e")"
done
! rows $msi MsiFileHash | grep -q '\.exe' || fail "a versioned executable with a file hash row: $(rows $msi MsiFileHash)"
rows $msi Registry | cut -f2- | grep -qxF "$(printf '2\tSoftware\\collection\tProductCode\t[ProductCode]\tRegistration')" ||
  fail "no product code for uninstall.cmd: $(rows $msi Registry)"
[ "$(property $msi ProductVersion)" = 9.9.9 ] || fail "ProductVersion $(property $msi ProductVersion)"
[ "$(property $msi ProductName)/$(property $msi Manufacturer)" = "collection/the collection authors" ] ||
  fail "name and publisher: $(property $msi ProductName)/$(property $msi Manufacturer)"
[ "$(property $msi ARPNOMODIFY)$(property $msi ARPNOREPAIR)" = 11 ] || fail "Programs and Features offers modify or repair"
{ [ "$(property $msi ARPCONTACT)" = "the collection authors" ] && [ -n "$(property $msi ARPCOMMENTS)" ]; } ||
  fail "no catalogue data: ARPCONTACT $(property $msi ARPCONTACT), ARPCOMMENTS $(property $msi ARPCOMMENTS)"
[ "$(property $msi ALLUSERS)" = 1 ] || fail "not per-machine: ALLUSERS=$(property $msi ALLUSERS)"
msiinfo suminfo $msi | grep -qx 'Template: x64;1033' || fail "not an x64 package: $(msiinfo suminfo $msi | grep Template)"
[ "$(rows $msi LaunchCondition)" = "$(printf '%s\t%s\n' \
  'Installed OR VersionNT >= 602' 'collection needs Windows 8, Windows Server 2012 or a later version of Windows.' \
  'NOT WIX_DOWNGRADE_DETECTED' 'A newer version of collection is already installed. Uninstall it first to install this one.')" ] ||
  fail "launch conditions: $(rows $msi LaunchCondition)"
# What msi.py adds after wixl, read from the same tables msi.py builds it
# from: every added table holds exactly those rows, every added row is
# there, every changed row has its new values.
PYTHONPATH="$root/release" python3 - "$msi" <<'EOF' || fail "the tables msi.py adds"
import subprocess, sys, msi
package = sys.argv[1]
def export(table):
    out = subprocess.run(['msiinfo', 'export', package, table], capture_output=True, text=True, check=True).stdout
    lines = out.replace('\r', '').split('\n')
    columns = lines[0].split('\t')
    return columns, {tuple(line.split('\t')) for line in lines[3:] if line}
text = lambda row: tuple('' if v is None else str(v) for v in row)
for table, (columns, _, _, rows) in msi.added_tables().items():
    got_columns, got = export(table)
    assert got_columns == columns, (table, got_columns)
    assert got == {text(r) for r in rows}, (table, got ^ {text(r) for r in rows})
for table, (columns, rows) in msi.added_rows().items():
    got_columns, got = export(table)
    at = [got_columns.index(c) for c in columns]
    got = {tuple(r[i] for i in at) for r in got}
    missing = {text(r) for r in rows} - got
    assert not missing, (table, missing)
for table, values, where in msi.changed_rows():
    got_columns, got = export(table)
    found = [r for r in got if all(r[got_columns.index(c)] == str(v) for c, v in where.items())]
    assert len(found) == 1 and all(found[0][got_columns.index(c)] == str(v) for c, v in values.items()), (table, found)
EOF
# What the tables must say, stated here: no action runs cmd.exe; every
# custom action is an executable of System32 or the installed
# collection-task.exe with an option, deferred and not impersonated (3106;
# 3426 rollback); schtasks.exe and collection-task.exe by their full paths.
# None runs collection-task.exe without an option, which is a whole run:
# the install never waits for one (the task's registration trigger makes the
# first).
! rows $msi CustomAction | grep -qi 'cmd\.exe' || fail "a custom action runs cmd.exe: $(rows $msi CustomAction)"
rows $msi CustomAction | awk -F'\t' '$2 != 51' | while IFS=$'\t' read -r action type source target _; do
  case "$type/$source/$target" in
    3106/System64Folder/\"\[System64Folder\]schtasks.exe\"\ *|3426/System64Folder/\"\[System64Folder\]schtasks.exe\"\ *) ;;
    3106/INSTALLDIR/\"\[INSTALLDIR\]collection-task.exe\"\ --*) ;;
    *) fail "custom action $action: $type $source $target" ;;
  esac
done
rows $msi Directory | grep -q $'^System64Folder\tTARGETDIR\t\.$' || fail "no System64Folder directory: $(rows $msi Directory)"
# Their conditions, and their order among the standard actions: a rollback
# action before the one it undoes; the deletion before any file goes; the
# data folder readied after the files are in place and before its ACL is
# made; the registration after the files; the share checked once written.
python3 - <(msiinfo export $msi InstallExecuteSequence | tail -n +4 | tr -d '\r') <<'EOF' || fail "the sequence: $(rows $msi InstallExecuteSequence)"
import sys
rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1]) if line.strip()]
at = {action: int(seq) for action, _, seq in rows}
when = {action: condition for action, condition, _ in rows}
assert when['RestoreTaskOnRollback'] == when['DeleteTask'] == 'REMOVE="ALL"', when
assert when['DeleteTaskOnRollback'] == 'NOT Installed', when
assert when['RegisterTask'] == when['PrepareDataFolder'] == 'NOT REMOVE="ALL"', when
assert 'FirstRun' not in when, when
order = ['ForgetGivenShare', 'KeepGivenShare', 'AppSearch', 'UseGivenShare', 'InstallInitialize',
         'RestoreTaskOnRollback', 'DeleteTask', 'RemoveFiles', 'InstallFiles', 'PrepareDataFolder', 'CreateFolders',
         'WriteRegistryValues', 'DeleteTaskOnRollback', 'RegisterTask', 'CheckShare', 'InstallFinalize']
assert sorted(order, key=at.get) == order, sorted(order, key=at.get)
EOF
# The drop share: SHARE kept as HKLM\Software\collection\Share (64-bit
# view) when given, taken only at a first install or an upgrade; the key
# goes whole with the product.
rows $msi Registry | cut -f2- | grep -qxF "$(printf '2\tSoftware\\collection\tShare\t[SHARE]\tShare')" || fail "no Share value: $(rows $msi Registry)"
[ "$(rows $msi Component | awk -F'\t' '$1 == "Share" {print $5}')" = SHARE ] || fail "the Share component: $(rows $msi Component | grep '^Share')"
for table in InstallUISequence InstallExecuteSequence; do
  [ "$(rows $msi $table | grep -E '^(ForgetGivenShare|KeepGivenShare|AppSearch|UseGivenShare)\b' | sort -t$'\t' -k3n | cut -f1,2)" = \
    "$(printf 'ForgetGivenShare\tInstalled\nKeepGivenShare\tSHARE AND NOT Installed\nAppSearch\t\nUseGivenShare\tShareGiven AND NOT Installed')" ] ||
    fail "$table: $(rows $msi $table)"
done
secure=";$(property $msi SecureCustomProperties);"
[[ $secure == *";SHARE;"* && $secure != *";ShareGiven;"* ]] || fail "secure properties: $(property $msi SecureCustomProperties)"
# The data folder: in the package, its owner and ACL set by
# collection-task.exe alone, when it makes it (no MsiLockPermissionsEx row
# sets them again after the fact); the registry key writable by SYSTEM and
# Administrators alone, Users reading it, by SDDL with well-known SIDs.
rows $msi Directory | grep -q $'^DATADIR\tCommonAppDataFolder\tcollection$' || fail "no data folder in ProgramData"
[ "$(rows $msi CreateFolder)" = $'DATADIR\tDataFolder' ] || fail "CreateFolder: $(rows $msi CreateFolder)"
[ "$(rows $msi MsiLockPermissionsEx)" = $'RegistryAcl\tCollectionKey\tRegistry\tO:BAG:SYD:PAI(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)\t' ] ||
  fail "the ACLs the package sets: $(rows $msi MsiLockPermissionsEx)"
[ -z "$(rows $msi RemoveFile)" ] || fail "RemoveFile rows: $(rows $msi RemoveFile)"
# The codes file gives the package's codes.
[ "$(cat collection-9.9.9-codes.txt)" = "$(printf 'ProductCode %s\r\nUpgradeCode %s\r' "$(property $msi ProductCode)" "$(property $msi UpgradeCode)")" ] ||
  fail "the codes file: $(cat -A collection-9.9.9-codes.txt)"
! msiinfo tables $msi | grep -qx LockPermissions || fail "both LockPermissions and MsiLockPermissionsEx"
# A second version: the same UpgradeCode, another ProductCode.
python3 "$root/release/msi.py" "$tmp/next.msi" 9.9.10 "$exe_dir" >/dev/null
[ "$(property $msi UpgradeCode)" = "{5FC60455-C158-4356-9CE3-83EBDC3074D5}" ] || fail "UpgradeCode $(property $msi UpgradeCode)"
[ "$(property "$tmp/next.msi" UpgradeCode)" = "$(property $msi UpgradeCode)" ] || fail "the UpgradeCode changed with the version"
[ "$(property "$tmp/next.msi" ProductCode)" != "$(property $msi ProductCode)" ] || fail "two versions, one ProductCode"
# The package code comes from the whole content: another exe, another code.
mkdir "$tmp/other"
for e in $exes; do cp "$exe_dir/$e" "$tmp/other/"; done
printf 'other' >>"$tmp/other/collection.exe"
python3 "$root/release/msi.py" "$tmp/other.msi" 9.9.9 "$tmp/other" >/dev/null
revision() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
if [ -z "$(revision $msi)" ] || [ "$(revision "$tmp/other.msi")" = "$(revision $msi)" ]; then
  fail "two packages of different exes share the package code $(revision $msi)"
fi
# The version and the names the files have in the package count too.
[ "$(revision "$tmp/next.msi")" != "$(revision $msi)" ] || fail "two versions of one exe share the package code"
PYTHONPATH="$root/release" python3 - "$tmp" <<'EOF' || fail "the package code does not depend on the files' names"
import os, sys, msi
named = lambda name: (open(os.path.join(sys.argv[1], name), 'w').write('the same bytes'), os.path.join(sys.argv[1], name))[1]
assert msi.package_code('9.9.9', [named('a.txt')]) != msi.package_code('9.9.9', [named('b.txt')])
EOF
# The product code is pinned, as the upgrade code is: a version's code must
# never change once released (detection rules and msiexec /x name it).
PYTHONPATH="$root/release" python3 -c '
from common import product_code
assert product_code("1.0.0") == "{D8A52A11-A678-505E-B70D-4C2890991610}", product_code("1.0.0")
assert product_code("9.9.9") == "{475EC8A5-3B00-51AA-9ED2-75D8DBCF78EA}", product_code("9.9.9")' ||
  fail "the product code is derived another way"
# A guide without its product-code line stops the release.
sed '/^| Product code of this version |/d' "$root/docs/DEPLOYMENT.md" >"$tmp/DEPLOYMENT.md"
PYTHONPATH="$root/release" python3 - "$tmp/DEPLOYMENT.md" "$exe" "$tmp" <<'EOF' || fail "a guide without its product code was staged"
import os, sys, common
common.release_files = lambda: [sys.argv[1]]
os.makedirs(os.path.join(sys.argv[3], 'staged'))
try:
    common.staged_release_files(sys.argv[2], '9.9.9', os.path.join(sys.argv[3], 'staged'))
except SystemExit as e:
    assert 'lines give the product code, not 1' in str(e), e
else:
    raise AssertionError('staged')
EOF
# Another document, the same executables: another code too. The release
# flow from a copy of the tree whose reference page differs by a byte.
mkdir "$tmp/tree"
(cd "$root" && cp -r --parents release packaging docs LICENSE THIRD-PARTY-NOTICES.txt SECURITY.md "$tmp/tree/")
python3 "$tmp/tree/release/msi.py" "$tmp/same.msi" 9.9.9 "$exe_dir" >/dev/null
printf ' ' >>"$tmp/tree/docs/collection.md"
python3 "$tmp/tree/release/msi.py" "$tmp/doc.msi" 9.9.9 "$exe_dir" >/dev/null
[ "$(revision "$tmp/same.msi")" = "$(revision $msi)" ] || fail "the tree's copy gives another package code"
[ "$(revision "$tmp/doc.msi")" != "$(revision $msi)" ] || fail "a package whose reference page changed keeps its code"
# The package's source is content too: a comment more in the .wxs, which
# changes no table, gives another code.
cp "$root/docs/collection.md" "$tmp/tree/docs/collection.md"
sed -i 's|</Wix>|<!-- one comment more --></Wix>|' "$tmp/tree/packaging/collection.wxs"
python3 "$tmp/tree/release/msi.py" "$tmp/wxs.msi" 9.9.9 "$exe_dir" >/dev/null
[ "$(revision "$tmp/wxs.msi")" != "$(revision $msi)" ] || fail "a package whose .wxs changed keeps its code"
# An executable without a version resource makes no package; a build that
# fails on its way into place leaves an earlier package as it was.
cp -r "$tmp/other" "$tmp/noversion"
head -c 4096 "$exe" >"$tmp/noversion/collection-task.exe"
found=$(python3 "$root/release/msi.py" "$tmp/noversion.msi" 9.9.9 "$tmp/noversion" 2>&1) &&
  fail "a package of an executable without a version resource"
grep -q 'collection-task.exe: no version resource' <<<"$found" || fail "no version resource: $found"
[ ! -e "$tmp/noversion.msi" ] || fail "a package was left for an executable without a version resource"
cp $msi "$tmp/earlier.msi"
PYTHONPATH="$root/release" python3 - "$tmp/earlier.msi" "$exe_dir" <<'EOF' || fail "a package cut short on its way into place"
import shutil, sys, msi
def half(source, target):
    data = open(source, 'rb').read()
    open(target, 'wb').write(data[:len(data) // 2])
    raise OSError('the disk is full')
msi.shutil.move = half
before = open(sys.argv[1], 'rb').read()
try:
    msi.build_msi(sys.argv[1], '9.9.9', sys.argv[2])
except OSError:
    pass
assert open(sys.argv[1], 'rb').read() == before, 'the earlier package changed'
import os
assert not os.path.exists(sys.argv[1] + '.new'), 'a part of the package was left'
EOF
echo "package: files, codes, the tables msi.py adds, no cmd.exe, as they must be"

# The SBOM: valid CycloneDX 1.6, the product with its version, commit and
# hash, and a component for each third-party library of the link.
/usr/bin/python3 "$here/check-sbom.py" "$root/tests/cyclonedx" collection-9.9.9.cdx.json >/dev/null ||
  { /usr/bin/python3 "$here/check-sbom.py" "$root/tests/cyclonedx" collection-9.9.9.cdx.json; fail "SBOM invalid"; }
python3 - "$exe" "$(cat "$commit_file")" collection-9.9.9.cdx.json "$report" <<'EOF' || fail "SBOM content"
import hashlib, json, sys
exe, commit, path, report_exe = sys.argv[1:]
bom = json.load(open(path))
product = bom['metadata']['component']
assert (product['name'], product['version']) == ('collection', '9.9.9'), product
assert {'name': 'collection:commit', 'value': commit} in product['properties'], product['properties']
assert product['hashes'] == [{'alg': 'SHA-256', 'content': hashlib.sha256(open(exe, 'rb').read()).hexdigest()}]
names = sorted(c['name'] for c in bom['components'])
files = [c for c in bom['components'] if c['type'] == 'file']
names = sorted(c['name'] for c in bom['components'] if c['type'] != 'file')
assert names == ['advapi32.dll', 'bcrypt.dll', 'collection-report', 'collection-task', 'kernel32.dll', 'libgcc',
                 'libstdc++', 'mingw-w64-crt', 'msvcrt.dll', 'ole32.dll', 'shell32.dll', 'winpthreads'], names
# Every other file the release carries, with the hash of the bytes it carries.
import os, zipfile
carried = zipfile.ZipFile('collection-9.9.9-win64.zip')
want = {n: hashlib.sha256(carried.read(n)).hexdigest() for n in carried.namelist() if not n.endswith('.exe')}
want['collection-9.9.9-x64.msi'] = hashlib.sha256(open('collection-9.9.9-x64.msi', 'rb').read()).hexdigest()
want['collection-9.9.9-win64.zip'] = hashlib.sha256(open('collection-9.9.9-win64.zip', 'rb').read()).hexdigest()
want['collection-9.9.9-codes.txt'] = hashlib.sha256(open('collection-9.9.9-codes.txt', 'rb').read()).hexdigest()
assert {f['name']: f['hashes'][0]['content'] for f in files} == want, [f['name'] for f in files]
# Every component carries a licence: the project's own files MIT, the
# package and the zip MIT and the licences of the components they hold.
assert all(c.get('licenses') for c in bom['components']), [c['name'] for c in bom['components'] if not c.get('licenses')]
for f in files:
    expression = f['licenses'][0]['expression']
    if f['name'].endswith(('.msi', '.zip')):
        assert expression.startswith('MIT AND ') and '(GPL-3.0-or-later WITH GCC-exception-3.1)' in expression, f
    else:
        assert expression == 'MIT', f
linked = [c for c in bom['components'] if c['type'] == 'library' and not c['name'].endswith('.dll')]
windows = [c for c in bom['components'] if c['name'].endswith('.dll')]
# collection-report.exe: its own hash, the libraries of its own map, and
# shell32.dll, which collection.exe does not load.
report = next(c for c in bom['components'] if c['name'] == 'collection-report')
assert report['hashes'] == [{'alg': 'SHA-256', 'content': hashlib.sha256(open(report_exe, 'rb').read()).hexdigest()}]
depends = {d['ref']: d['dependsOn'] for d in bom['dependencies']}
assert 'shell32.dll' in depends['collection-report@9.9.9'] and 'libstdc++' in depends['collection-report@9.9.9'], depends
assert 'shell32.dll' not in depends['collection@9.9.9'], depends
assert {'advapi32.dll', 'bcrypt.dll', 'ole32.dll'} <= set(depends['collection-task@9.9.9']), depends
assert all(c['purl'].startswith('pkg:deb/debian/') and c['version'] for c in linked)
# The runtime is msvcrt.dll, loaded from Windows; libmsvcrt.a is what linked to it.
assert all(c['supplier']['name'] == 'Microsoft' and 'not in the release' in c['description'] for c in windows), windows
crt_text = next(c for c in linked if c['name'] == 'mingw-w64-crt')['description']
assert ('import libraries libadvapi32.a, libbcrypt.a, libkernel32.a, libmsvcrt.a, libole32.a, libshell32.a link the '
        'executables to advapi32.dll, bcrypt.dll, kernel32.dll, msvcrt.dll, ole32.dll, shell32.dll') in crt_text, crt_text
assert 'statically from' in crt_text and 'libmsvcrt.a' not in crt_text.split('statically from')[1].split(';')[0], crt_text
# Every licence is one a scanner reads: an SPDX expression, or licence objects
# each with an SPDX identifier or a name and its text.
for c in linked + [product]:
    for choice in c['licenses']:
        if 'expression' in choice:
            assert 'LicenseRef' not in choice['expression'], c['name']
        else:
            lic = choice['license']
            assert 'id' in lic or (lic.get('name') and lic['text']['content'].strip()), (c['name'], lic)
crt = next(c for c in bom['components'] if c['name'] == 'mingw-w64-crt')
texts = [choice['license'].get('text', {}).get('content', '') for choice in crt['licenses']]
assert any('Lucent Technologies' in t for t in texts) and any('Public' in t for t in texts), texts
assert bom['metadata']['supplier']['name'] and bom['metadata']['tools']['components'], bom['metadata']
assert all(c['supplier']['name'] == 'Debian' for c in linked)
EOF
# The check itself refuses what it must: a time with more after it, or with
# a line break after it, and a schema format it has no check for.
for bad in 'Zx' $'Z\n'; do
  python3 -c 'import json, sys; b = json.load(open(sys.argv[1])); b["metadata"]["timestamp"] += sys.argv[2]; json.dump(b, open(sys.argv[3], "w"))' \
    collection-9.9.9.cdx.json "$bad" "$tmp/bad.cdx.json"
  ! /usr/bin/python3 "$here/check-sbom.py" "$root/tests/cyclonedx" "$tmp/bad.cdx.json" >/dev/null 2>&1 ||
    fail "the SBOM check accepted the time $(python3 -c 'import json,sys; print(repr(json.load(open(sys.argv[1]))["metadata"]["timestamp"]))' "$tmp/bad.cdx.json")"
done
mkdir "$tmp/schemas" && cp "$root"/tests/cyclonedx/*.json "$tmp/schemas/"
sed -i '0,/"format": "date-time"/s//"format": "made-up"/' "$tmp/schemas/bom-1.6.SNAPSHOT.schema.json"
found=$(/usr/bin/python3 "$here/check-sbom.py" "$tmp/schemas" collection-9.9.9.cdx.json 2>/dev/null) &&
  fail "the SBOM check ran with a format it has no check for"
grep -q "no check for the formats \['made-up'\]" <<<"$found" || fail "unchecked format: $found"
echo "SBOM: valid CycloneDX 1.6, components $(python3 -c 'import json,sys; print(*[c["name"] for c in json.load(open(sys.argv[1]))["components"]])' collection-9.9.9.cdx.json)"

# The notices must name every component of the link, at its version: a
# notices file that lacks one, or gives another version, stops the release.
sed '/^4\. winpthreads/,$d' "$root/THIRD-PARTY-NOTICES.txt" >"$tmp/short.txt"
found=$(python3 "$root/release/third_party.py" check-notices "$map" "$tmp/short.txt") && fail "notices without winpthreads accepted"
grep -q '^winpthreads: no section' <<<"$found" || fail "notices without winpthreads: $found"
sed 's/^Debian package: mingw-w64-x86-64-dev .*/Debian package: mingw-w64-x86-64-dev 0.0-1/' "$root/THIRD-PARTY-NOTICES.txt" >"$tmp/old.txt"
found=$(python3 "$root/release/third_party.py" check-notices "$map" "$tmp/old.txt") && fail "notices with another version accepted"
grep -q '^mingw-w64-crt: .* does not give the version used' <<<"$found" || fail "notices with another version: $found"
# A library of the link that no component claims stops it too.
sed '/^Archive member included/a /usr/lib/x86_64-w64-mingw32/lib/libnew.a(new.o)' "$map" >"$tmp/new.map"
found=$(python3 "$root/release/third_party.py" check-notices "$tmp/new.map" "$root/THIRD-PARTY-NOTICES.txt" 2>&1) &&
  fail "a library of no known component accepted"
grep -q 'libnew.a: linked into collection.exe, but belongs to no known component' <<<"$found" || fail "unknown library: $found"
# A section whose heading names another component does not count, though
# the name stands elsewhere in the notices.
sed 's/^4\. winpthreads /4. threads /' "$root/THIRD-PARTY-NOTICES.txt" >"$tmp/renamed.txt"
found=$(python3 "$root/release/third_party.py" check-notices "$map" "$tmp/renamed.txt") && fail "a renamed heading accepted"
grep -q '^winpthreads: no section' <<<"$found" || fail "renamed heading: $found"
# One component's files from two Debian packages (a dpkg-query that says
# so) stop it: the notices could name only one of them.
mkdir "$tmp/stub"
cat >"$tmp/stub/dpkg-query" <<'EOF'
#!/bin/sh
case "$1" in
  -S) case "$2" in *crt2.o) echo "other-package: $2" ;; *) echo "mingw-w64-x86-64-dev: $2" ;; esac ;;
  -W) echo "1.0-1 all" ;;
esac
EOF
chmod +x "$tmp/stub/dpkg-query"
found=$(PATH="$tmp/stub:$PATH" python3 "$root/release/third_party.py" check-notices "$map" "$root/THIRD-PARTY-NOTICES.txt" 2>&1) &&
  fail "a component linked from two packages accepted"
grep -q 'mingw-w64-crt: linked from two packages' <<<"$found" || fail "two packages: $found"
grep -q 'GCC Runtime Library Exception' "$root/THIRD-PARTY-NOTICES.txt" || fail "the notices do not name the GCC exception"
# The release itself stops on a failed check, before it makes its folder:
# here dpkg says the toolchain is at a version the notices do not give.
cat >"$tmp/stub/dpkg-query" <<'EOF'
#!/bin/sh
case "$1" in -W) echo "0.0-1 all" ;; *) exec /usr/bin/dpkg-query "$@" ;; esac
EOF
PATH="$tmp/stub:$PATH" python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/refused" 9.9.9 \
  >/dev/null 2>&1 && fail "a release with notices of other versions was made"
[ ! -e "$tmp/refused" ] || fail "a refused release left its folder"
echo "notices: every component of the link, at the version used"

# A commit time before 1980 (SOURCE_DATE_EPOCH=0) dates the files 1980-01-01,
# the earliest a zip entry can hold.
SOURCE_DATE_EPOCH=0 python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/epoch" 9.9.9 >/dev/null ||
  fail "no release for SOURCE_DATE_EPOCH=0"
python3 - "$tmp/epoch/collection-9.9.9-win64.zip" <<'EOF' || fail "the files of a release from before 1980"
import sys, zipfile
assert {i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()} == {(1980, 1, 1, 0, 0, 0)}
EOF

# Signed: the exe in the zip and in the package is the signed one, the
# package is signed too, and the unsigned exe and package stay beside them.
bash "$here/test-certificate.sh" "$tmp"
python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/signed" 9.9.9 "$tmp/cert.pem" "$tmp/key.pem" >/dev/null
cd "$tmp/signed"
[ "$(awk '{print $2}' SHA256SUMS | tr '\n' ' ')" = \
  "collection-9.9.9-codes.txt collection-9.9.9-win64.zip collection-9.9.9-x64-unsigned.msi collection-9.9.9-x64.msi collection-9.9.9.cdx.json collection-report-unsigned.exe collection-report.exe collection-task-unsigned.exe collection-task.exe collection-unsigned.exe collection.exe " ] ||
  fail "signed SHA256SUMS: $(cat SHA256SUMS)"
sha256sum --quiet -c SHA256SUMS || fail "signed SHA256SUMS does not hold"
mkdir files && (cd files && msiextract ../collection-9.9.9-x64.msi >/dev/null)
for e in $exes; do
  cmp -s <(carried collection-9.9.9-win64.zip "$e") "$e" || fail "the zip does not carry the signed $e"
  osslsigncode verify -CAfile "$tmp/cert.pem" -in "$e" >/dev/null 2>&1 || fail "$e is not signed"
  cmp -s "${e%.exe}-unsigned.exe" "$exe_dir/$e" || fail "${e%.exe}-unsigned.exe is not the built file"
  cmp -s "files/collection/$e" "$e" || fail "the signed package does not carry the signed $e"
done
osslsigncode verify -CAfile "$tmp/cert.pem" -in collection-9.9.9-x64.msi >/dev/null 2>&1 || fail "the package is not signed"
cmp -s collection-9.9.9-x64-unsigned.msi "$tmp/plain/collection-9.9.9-x64.msi" ||
  fail "collection-9.9.9-x64-unsigned.msi is not the unsigned release's package"
echo "signed release: exe and package signed, the package carrying the signed exe; the unsigned ones beside them"
echo ok
