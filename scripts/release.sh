#!/usr/bin/env bash
# The release flow: build (done before), sign (optional), package.
#
#   scripts/release.sh EXE OUTDIR VERSION [CERT.pem KEY.pem]
#
# OUTDIR is made anew and holds the zip, the collection.exe it carries (signed
# when a certificate and key are given), the unsigned collection-unsigned.exe
# beside a signed one, and SHA256SUMS for them all. Signing takes the same
# environment as scripts/sign.sh.
set -euo pipefail
if [ $# -ne 3 ] && [ $# -ne 5 ]; then
  echo "usage: $0 EXE OUTDIR VERSION [CERT.pem KEY.pem]" >&2
  exit 2
fi
exe=$1 outdir=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rm -rf "$outdir"
mkdir -p "$outdir"
unsigned=()
if [ $# -eq 5 ]; then
  bash "$here/sign.sh" "$exe" "$outdir/collection.exe" "$4" "$5"
  unsigned=("$exe")
else
  cp "$exe" "$outdir/collection.exe"
fi
python3 "$here/package.py" "$outdir" "$version" "$outdir/collection.exe" \
  "$root/docs/ADMINISTRATOR-GUIDE.md" "$root/docs/collection.schema.json" "${unsigned[@]}"
