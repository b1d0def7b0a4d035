#!/usr/bin/env bash
# The release flow: build (done before), sign (optional), package.
#
#   scripts/release.sh EXE MAP COMMIT_FILE OUTDIR VERSION [CERT.pem KEY.pem]
#
# EXE is the built collection.exe, MAP its linker map, COMMIT_FILE the
# commit it was built from (the build's commit_hash.txt). OUTDIR is made anew
# and holds:
#   collection-VERSION-win64.zip   collection.exe and what packaging/files.txt
#                                  lists: the wrapper, the two documents, the
#                                  schema, LICENSE, the notices
#   collection-VERSION-x64.msi     the same files, as a Windows Installer package
#   collection-VERSION.cdx.json    the CycloneDX SBOM of collection.exe
#   collection.exe                 as the zip and the package carry it
#   SHA256SUMS                     for every file here
# With a certificate and key, collection.exe is signed before it goes into
# the zip and the package, and the package is signed in turn; the unsigned,
# reproducible collection-unsigned.exe and collection-VERSION-x64-unsigned.msi
# (the package of the unsigned exe) stay beside them. Signing takes the same
# environment as scripts/sign.sh. The notices must name every third-party
# component the map shows, at the version the build used, or nothing is made.
set -euo pipefail
if [ $# -ne 5 ] && [ $# -ne 7 ]; then
  echo "usage: $0 EXE MAP COMMIT_FILE OUTDIR VERSION [CERT.pem KEY.pem]" >&2
  exit 2
fi
exe=$1 map=$2 commit=$(cat "$3") outdir=$4 version=$5
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
python3 "$here/third_party.py" check-notices "$map" "$root/THIRD-PARTY-NOTICES.txt"
rm -rf "$outdir"
mkdir -p "$outdir"
msi=$outdir/collection-$version-x64.msi
if [ $# -eq 7 ]; then
  cert=$6 key=$7
  bash "$here/sign.sh" "$exe" "$outdir/collection.exe" "$cert" "$key"
  cp "$exe" "$outdir/collection-unsigned.exe"
  # The unsigned package: the reproducible bytes, built from the unsigned exe.
  staged=$(mktemp -d)
  trap 'rm -rf "$staged"' EXIT
  cp "$exe" "$staged/collection.exe"
  python3 "$here/msi.py" "$outdir/collection-$version-x64-unsigned.msi" "$version" "$staged/collection.exe" >/dev/null
  python3 "$here/msi.py" "$staged/signed-exe.msi" "$version" "$outdir/collection.exe" >/dev/null
  bash "$here/sign.sh" "$staged/signed-exe.msi" "$msi" "$cert" "$key"
else
  cp "$exe" "$outdir/collection.exe"
  python3 "$here/msi.py" "$msi" "$version" "$outdir/collection.exe" >/dev/null
fi
python3 "$here/third_party.py" sbom "$map" "$outdir/collection.exe" "$version" "$commit" \
  "$outdir/collection-$version.cdx.json"
python3 "$here/package.py" "$outdir" "$version" "$outdir/collection.exe"
