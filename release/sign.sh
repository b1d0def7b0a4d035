#!/usr/bin/env bash
# Signs one of the three executables or the release's .msi with Authenticode
# (osslsigncode, SHA-256), and verifies the signature at once: a signature
# that does not verify fails, and no signed file is left. The signature goes
# on a copy: the input is never changed.
#
#   release/sign.sh IN OUT CERT KEY
#
# CERT is the code-signing certificate, PEM, with the chain below its root
# after it if there is one. KEY is either
#   - its private key, a PEM file (a passphrase: put it in a file and name
#     the file in COLLECTION_SIGN_PASSWORD_FILE; it never appears on a
#     command line), or
#   - a PKCS#11 URI (RFC 7512) of a key on a token or HSM, which never leaves
#     it: pkcs11:token=...;object=...;type=private, its PIN as pin-source
#     (pin-source=file:/path/to/pin) or pin-value; the token's PKCS#11 module
#     in COLLECTION_SIGN_PKCS11_MODULE (osslsigncode reaches it through
#     OpenSSL's pkcs11 engine, libengine-pkcs11-openssl).
# COLLECTION_SIGN_TIMESTAMP_URL: an RFC 3161 time-stamp authority, for
# signatures that outlive the certificate; the signature must then carry
# its time-stamp. COLLECTION_SIGN_CA_FILE: the certificates the signature
# (and the time-stamp) is verified against, PEM: the root of CERT's chain
# and the time-stamp authority's; without it, CERT itself (a self-signed
# certificate).
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 IN OUT CERT KEY" >&2
  exit 2
fi
in=$1 out=$2 cert=$3 key=$4
if [ "$(realpath -m "$in")" = "$(realpath -m "$out")" ]; then
  echo "$0: IN and OUT are the same file; the signature goes on a copy" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(sign -h sha256 -n collection -certs "$cert" -in "$in" -out "$out")
if [[ "$key" == pkcs11:* ]]; then
  if [ -z "${COLLECTION_SIGN_PKCS11_MODULE:-}" ]; then
    echo "$0: a PKCS#11 key needs its module in COLLECTION_SIGN_PKCS11_MODULE" >&2
    exit 2
  fi
  # A PIN given in the URI goes to a file only this user may read, and the
  # URI names the file: the PIN is on no command line below and in no
  # message.
  uri=$key pin=
  if [[ ";${uri#pkcs11:};" =~ \;pin-value=([^\;?]*)[\;?] ]]; then
    pin=${BASH_REMATCH[1]}
    uri=$(sed -E 's/([:;])pin-value=[^;?]*;?/\1/; s/;$//' <<<"$uri")
    (umask 077 && printf '%b' "${pin//%/\\x}" >"$work/pin")
    uri="$uri;pin-source=file:$work/pin"
  fi
  args+=(-pkcs11module "$COLLECTION_SIGN_PKCS11_MODULE" -key "$uri")
else
  args+=(-key "$key")
  [ -z "${COLLECTION_SIGN_PASSWORD_FILE:-}" ] || args+=(-readpass "$COLLECTION_SIGN_PASSWORD_FILE")
fi
[ -z "${COLLECTION_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$COLLECTION_SIGN_TIMESTAMP_URL")
rm -f "$out"
if ! osslsigncode "${args[@]}" >"$work/sign.txt" 2>&1; then
  rm -f "$out"
  # What osslsigncode said, without the PIN's file name.
  sed "s|$work/pin|<pin>|g" "$work/sign.txt" >&2
  echo "$0: $in could not be signed" >&2
  exit 1
fi
ca=${COLLECTION_SIGN_CA_FILE:-$cert}
verify=(verify -CAfile "$ca" -in "$out")
[ -z "${COLLECTION_SIGN_TIMESTAMP_URL:-}" ] || verify+=(-TSA-CAfile "$ca")
failed=
osslsigncode "${verify[@]}" >"$work/verify.txt" 2>&1 || failed="it does not verify against $ca"
if [ -z "$failed" ]; then
  # SHA-256 for the file's digest and the signer's.
  { [ "$(grep -ci 'digest algorithm *: *SHA256' "$work/verify.txt")" -ge 2 ] &&
    ! grep -qi 'digest algorithm *: *SHA1' "$work/verify.txt"; } || failed="it is not SHA-256 throughout"
fi
if [ -z "$failed" ] && [ -n "${COLLECTION_SIGN_TIMESTAMP_URL:-}" ]; then
  grep -q 'Timestamp Server Signature verification: ok' "$work/verify.txt" || failed="its time-stamp does not verify"
fi
if [ -n "$failed" ]; then
  rm -f "$out"
  cat "$work/verify.txt" >&2
  echo "$0: the signature of $out was made, but $failed: no signed file is left" >&2
  exit 1
fi
echo "signed and verified: $out"
