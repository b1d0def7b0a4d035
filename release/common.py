"""What the release flow's steps share: the files a release carries beside
collection.exe, its time, hashes, and what an executable's version resource
says."""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# As in packaging/collection.wxs; never changes: it is how one version finds
# another.
UPGRADE_CODE = uuid.UUID('5FC60455-C158-4356-9CE3-83EBDC3074D5')


def product_code(version):
    """The package's ProductCode at VERSION: every version is a new product."""
    return '{' + str(uuid.uuid5(UPGRADE_CODE, f'collection {version}')).upper() + '}'


# The release's executables, built side by side with their linker maps
# (<name>.map): collection.exe first, the product the SBOM describes.
EXECUTABLES = ('collection.exe', 'collection-report.exe', 'collection-task.exe')


def executables(folder):
    """The paths of the release's executables in FOLDER, in order."""
    return [os.path.join(folder, name) for name in EXECUTABLES]


def map_of(exe):
    """The linker map written beside an executable."""
    return os.path.splitext(exe)[0] + '.map'


def release_files():
    """The files beside collection.exe in the zip and the package, in order."""
    with open(os.path.join(ROOT, 'packaging', 'files.txt'), encoding='utf-8') as f:
        return [os.path.join(ROOT, line.strip()) for line in f if line.strip() and not line.startswith('#')]


def version_resource(exe):
    """What an executable's version resource says: the numeric file and
    product versions of its VS_FIXEDFILEINFO ("1.0.0.0") and its FileVersion,
    ProductVersion and CompanyName strings, None where missing."""
    with open(exe, 'rb') as f:
        data = f.read()
    found = {'FixedFileVersion': None, 'FixedProductVersion': None, 'FileVersion': None, 'ProductVersion': None,
             'CompanyName': None}
    at = data.find(struct.pack('<I', 0xFEEF04BD))
    if at < 0:
        return found
    fms, fls, pms, pls = struct.unpack_from('<IIII', data, at + 8)
    found['FixedFileVersion'] = f'{fms >> 16}.{fms & 0xFFFF}.{fls >> 16}.{fls & 0xFFFF}'
    found['FixedProductVersion'] = f'{pms >> 16}.{pms & 0xFFFF}.{pls >> 16}.{pls & 0xFFFF}'
    # The strings follow as UTF-16 "key\0value\0" pairs, from an even offset.
    text = data[at & ~1:].decode('utf-16-le', errors='replace')
    for key in ('FileVersion', 'ProductVersion', 'CompanyName'):
        m = re.search(key + r'\x00+([^\x00]*)\x00', text)
        found[key] = m.group(1) if m else None
    return found


# The line of DEPLOYMENT.md that gives the product code: a release's copy
# gives its own version's.
PRODUCT_CODE_LINE = re.compile(r'^(\| Product code of this version \| `)[^`]*(`)', re.M)


def staged_release_files(exe, version, folder):
    """The files beside collection.exe as the release of VERSION carries
    them, copied into `folder`, in the order of packaging/files.txt.
    DEPLOYMENT.md is the release's own: its example document gets as its
    "version" the commit EXE was built from (its ProductVersion after the
    "+"), and it gives VERSION's product code."""
    commit = (version_resource(exe)['ProductVersion'] or '').partition('+')[2]
    staged = []
    for path in release_files():
        target = os.path.join(folder, os.path.basename(path))
        if os.path.basename(path) == 'DEPLOYMENT.md':
            with open(path, encoding='utf-8', newline='') as f:
                text = f.read()
            if commit:
                example = re.compile(r'(```json\n.*?"version": ")[^"]*(")', re.S)
                text = example.sub(lambda m: m.group(1) + commit + m.group(2), text, count=1)
            text, found = PRODUCT_CODE_LINE.subn(lambda m: m.group(1) + product_code(version) + m.group(2), text)
            if found != 1:
                raise SystemExit(f'{path}: {found} lines give the product code, not 1')
            with open(target, 'w', encoding='utf-8', newline='') as f:
                f.write(text)
        else:
            shutil.copyfile(path, target)
        staged.append(target)
    return staged


EARLIEST_FILE_TIME = 315532800  # 1980-01-01, the earliest time a zip entry or a cabinet file can hold


def epoch():
    """SOURCE_DATE_EPOCH, else the time of the commit checked out here, else
    1980-01-01."""
    if os.environ.get('SOURCE_DATE_EPOCH'):
        return int(os.environ['SOURCE_DATE_EPOCH'])
    out = subprocess.run(['git', '-C', ROOT, 'log', '-1', '--format=%ct'], capture_output=True, text=True)
    if out.returncode == 0 and out.stdout.strip():
        return int(out.stdout.strip())
    return EARLIEST_FILE_TIME


def file_epoch():
    """The time the release's files are dated: epoch(), but never before
    1980."""
    return max(epoch(), EARLIEST_FILE_TIME)


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


CATALOGUE_FIELDS = ('publisher', 'contact', 'support_url', 'information_url', 'privacy_url', 'icon')


def catalogue():
    """The organisation's identity in every catalogue field: the file
    COLLECTION_CATALOGUE names, else packaging/catalogue.json (the project's
    own). Each field is text, empty where not given; the icon is a path
    (relative to the file) to a .ico."""
    path = os.environ.get('COLLECTION_CATALOGUE') or os.path.join(ROOT, 'packaging', 'catalogue.json')
    with open(path, encoding='utf-8') as f:
        given = json.load(f)
    if not isinstance(given, dict) or set(given) - set(CATALOGUE_FIELDS):
        raise SystemExit(f'{path}: a catalogue holds {", ".join(CATALOGUE_FIELDS)} and nothing else')
    found = {k: given.get(k, '') for k in CATALOGUE_FIELDS}
    for k, v in found.items():
        if not isinstance(v, str) or any(c in v for c in '"\\\r\n') or (k == 'publisher' and not v):
            raise SystemExit(f'{path}: {k} must be text without quotes, backslashes or line breaks'
                             + (' and not empty' if k == 'publisher' else ''))
        if k.endswith('_url') and v and not v.startswith('https://'):
            raise SystemExit(f'{path}: {k} must be an https:// address')
    if found['icon']:
        found['icon'] = os.path.join(os.path.dirname(os.path.abspath(path)), found['icon'])
        with open(found['icon'], 'rb') as f:
            if f.read(4) != b'\x00\x00\x01\x00':
                raise SystemExit(f'{path}: the icon {found["icon"]} is not a .ico file')
    return found
