#!/usr/bin/env bash
# Signs collection.exe with Authenticode (osslsigncode), when a certificate is
# supplied; the release is unsigned otherwise.
#
#   scripts/sign.sh IN.exe OUT.exe CERT.pem KEY.pem
#
# A key with a passphrase: put the passphrase in a file and name it in
# COLLECTION_SIGN_PASSWORD_FILE (it never appears on a command line). A time
# stamp server, for signatures that outlive the certificate:
# COLLECTION_SIGN_TIMESTAMP_URL.
set -euo pipefail
in=$1 out=$2 cert=$3 key=$4
args=(sign -h sha256 -n collection -certs "$cert" -key "$key" -in "$in" -out "$out")
[ -z "${COLLECTION_SIGN_PASSWORD_FILE:-}" ] || args+=(-readpass "$COLLECTION_SIGN_PASSWORD_FILE")
[ -z "${COLLECTION_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$COLLECTION_SIGN_TIMESTAMP_URL")
rm -f "$out"
osslsigncode "${args[@]}" >/dev/null
echo "signed: $out"
