#!/usr/bin/env bash
# The release flow both ways, on a built collection.exe: unsigned, and signed
# with a throwaway self-signed certificate. Checks the zip's entries and the
# collection.exe it carries, and that SHA256SUMS lists every file of the
# release and holds for each.
set -euo pipefail
exe=$1
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
entries() { python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"; }
carried() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("collection.exe"))' "$1"; }
want_entries="collection.exe ADMINISTRATOR-GUIDE.md collection.schema.json"

bash "$here/release.sh" "$exe" "$tmp/plain" 9.9.9 >/dev/null
zip=$tmp/plain/collection-9.9.9-win64.zip
[ "$(entries "$zip")" = "$want_entries" ] || fail "zip entries: $(entries "$zip")"
cmp -s <(carried "$zip") "$exe" || fail "the unsigned zip does not carry the built collection.exe"
[ "$(cd "$tmp/plain" && ls | sort | tr '\n' ' ')" = "SHA256SUMS collection-9.9.9-win64.zip collection.exe " ] ||
  fail "unsigned release holds: $(ls "$tmp/plain")"
[ "$(awk '{print $2}' "$tmp/plain/SHA256SUMS" | tr '\n' ' ')" = "collection-9.9.9-win64.zip collection.exe " ] ||
  fail "SHA256SUMS: $(cat "$tmp/plain/SHA256SUMS")"
(cd "$tmp/plain" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
echo "unsigned release: $(entries "$zip")"

bash "$here/test-certificate.sh" "$tmp"
bash "$here/release.sh" "$exe" "$tmp/signed" 9.9.9 "$tmp/cert.pem" "$tmp/key.pem" >/dev/null
zip=$tmp/signed/collection-9.9.9-win64.zip
[ "$(entries "$zip")" = "$want_entries" ] || fail "signed zip entries: $(entries "$zip")"
carried "$zip" >"$tmp/carried.exe"
cmp -s "$tmp/carried.exe" "$tmp/signed/collection.exe" || fail "the zip does not carry the signed collection.exe"
osslsigncode verify -CAfile "$tmp/cert.pem" -in "$tmp/carried.exe" >/dev/null 2>&1 ||
  fail "the collection.exe in the zip is not signed"
cmp -s "$tmp/signed/collection-unsigned.exe" "$exe" || fail "collection-unsigned.exe is not the built file"
[ "$(awk '{print $2}' "$tmp/signed/SHA256SUMS" | tr '\n' ' ')" = \
  "collection-9.9.9-win64.zip collection.exe collection-unsigned.exe " ] ||
  fail "signed SHA256SUMS: $(cat "$tmp/signed/SHA256SUMS")"
(cd "$tmp/signed" && sha256sum --quiet -c SHA256SUMS) || fail "signed SHA256SUMS does not hold"
echo "signed release: the zip carries the signed collection.exe; SHA256SUMS lists the unsigned one too"
echo ok
