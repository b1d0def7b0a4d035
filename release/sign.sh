#!/usr/bin/env bash
# Signs collection.exe or the release's .msi with Authenticode (osslsigncode),
# when a certificate is supplied; the release is unsigned otherwise. The
# signature goes on a copy: the input is never changed.
#
#   release/sign.sh IN.exe OUT.exe CERT.pem KEY.pem     (or IN.msi OUT.msi)
#
# A key with a passphrase: put the passphrase in a file and name it in
# COLLECTION_SIGN_PASSWORD_FILE (it never appears on a command line). A time
# stamp server, for signatures that outlive the certificate:
# COLLECTION_SIGN_TIMESTAMP_URL.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 IN.exe OUT.exe CERT.pem KEY.pem" >&2
  exit 2
fi
in=$1 out=$2 cert=$3 key=$4
if [ "$(realpath -m "$in")" = "$(realpath -m "$out")" ]; then
  echo "$0: IN.exe and OUT.exe are the same file; the signature goes on a copy" >&2
  exit 2
fi
args=(sign -h sha256 -n collection -certs "$cert" -key "$key" -in "$in" -out "$out")
[ -z "${COLLECTION_SIGN_PASSWORD_FILE:-}" ] || args+=(-readpass "$COLLECTION_SIGN_PASSWORD_FILE")
[ -z "${COLLECTION_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$COLLECTION_SIGN_TIMESTAMP_URL")
rm -f "$out"
osslsigncode "${args[@]}" >/dev/null
echo "signed: $out"
