"""The release's zip and SHA256SUMS, the same bytes for the same inputs."""
import os
import tempfile
import time
import zipfile

from common import executables, file_epoch, sha256, staged_release_files


def write_zip(outdir, version, exe_dir):
    """OUTDIR/collection-VERSION-win64.zip: the executables of EXE_DIR
    (common.EXECUTABLES), then the files that packaging/files.txt lists, as
    staged_release_files gives them, each under its own name, in that order,
    dated SOURCE_DATE_EPOCH (the commit's time unless set), with fixed
    permissions. Returns its path."""
    stamp = time.gmtime(file_epoch())[:6]
    path = os.path.join(outdir, f'collection-{version}-win64.zip')
    exes = executables(exe_dir)
    with tempfile.TemporaryDirectory() as staging, zipfile.ZipFile(path + '.new', 'w') as zf:
        files = staged_release_files(exes[0], version, staging)
        for source in exes + files:
            entry = os.path.basename(source)
            info = zipfile.ZipInfo(entry, date_time=stamp)
            info.create_system = 3  # permissions below are Unix ones
            info.external_attr = (0o100000 | (0o755 if entry.endswith('.exe') else 0o644)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(source, 'rb') as f:
                zf.writestr(info, f.read(), compresslevel=9)
    os.replace(path + '.new', path)
    return path


def write_sums(outdir):
    """OUTDIR/SHA256SUMS: every other file in OUTDIR, by name, so that
    `sha256sum -c SHA256SUMS` checks them there."""
    listed = sorted(f for f in os.listdir(outdir) if f != 'SHA256SUMS')
    with open(os.path.join(outdir, 'SHA256SUMS'), 'w', newline='\n') as f:
        f.writelines(f'{sha256(os.path.join(outdir, entry))}  {entry}\n' for entry in listed)
