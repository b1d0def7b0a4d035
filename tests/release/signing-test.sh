#!/usr/bin/env bash
# Signs a copy of collection.exe with a throwaway self-signed code-signing
# certificate, verifies the signature, and checks that a tampered copy fails
# verification, that the unsigned file is left as it was, and that removing
# the signature gives its bytes back.
set -euo pipefail
exe=$1
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash "$here/test-certificate.sh" "$tmp"
before=$(sha256sum <"$exe")
# Misuse is refused before anything is signed: missing arguments print the
# usage, and the same file as input and output (the signature goes on a copy).
if bash "$here/../../release/sign.sh" "$exe" 2>"$tmp/usage.txt"; then echo "FAILED: missing arguments accepted"; exit 1; fi
grep -q '^usage: ' "$tmp/usage.txt" || { echo "FAILED: no usage for missing arguments"; exit 1; }
cp "$exe" "$tmp/same.exe"
if bash "$here/../../release/sign.sh" "$tmp/same.exe" "$tmp/./same.exe" "$tmp/cert.pem" "$tmp/key.pem" 2>"$tmp/same.txt"; then
  echo "FAILED: the same file as input and output accepted"; exit 1
fi
grep -q 'same file' "$tmp/same.txt" || { echo "FAILED: no reason given for the same file"; exit 1; }
cmp -s "$tmp/same.exe" "$exe" || { echo "FAILED: the input was changed"; exit 1; }
bash "$here/../../release/sign.sh" "$exe" "$tmp/signed.exe" "$tmp/cert.pem" "$tmp/key.pem"
[ "$(sha256sum <"$exe")" = "$before" ] || { echo "FAILED: the unsigned file changed"; exit 1; }
osslsigncode verify -CAfile "$tmp/cert.pem" -in "$tmp/signed.exe" >"$tmp/verify.txt" 2>&1 ||
  { cat "$tmp/verify.txt"; echo "FAILED: the signed file does not verify"; exit 1; }
echo "verified: $(grep -m1 -i 'Subject:' "$tmp/verify.txt" || true)"
# SHA-256 for the file's digest and the signer's: SHA-1 would verify too.
{ [ "$(grep -ci 'digest algorithm *: *SHA256' "$tmp/verify.txt")" -ge 2 ] && ! grep -qi 'digest algorithm *: *SHA1' "$tmp/verify.txt"; } ||
  { grep -i 'digest algorithm' "$tmp/verify.txt"; echo "FAILED: not signed with SHA-256"; exit 1; }
# The signature comes off again, leaving the reproducible bytes.
osslsigncode remove-signature -in "$tmp/signed.exe" -out "$tmp/unsigned.exe" >/dev/null
[ "$(sha256sum <"$tmp/unsigned.exe")" = "$before" ] || { echo "FAILED: removing the signature does not give the unsigned file back"; exit 1; }
# Flip one byte in the middle of the signed code.
cp "$tmp/signed.exe" "$tmp/tampered.exe"
size=$(stat -c %s "$tmp/tampered.exe")
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$tmp/tampered.exe" | tr -d ' ')
printf '%b' "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$tmp/tampered.exe" bs=1 seek="$offset" conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile "$tmp/cert.pem" -in "$tmp/tampered.exe" >/dev/null 2>&1; then
  echo "FAILED: a tampered file still verifies"
  exit 1
fi
echo "ok: signed copy verifies, tampered copy does not"
