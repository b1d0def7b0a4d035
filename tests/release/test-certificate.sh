#!/usr/bin/env bash
# Makes a throwaway self-signed code-signing certificate and its key, valid for
# two days, for the signing tests: DIR/cert.pem and DIR/key.pem.
#   test-certificate.sh DIR
set -euo pipefail
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=collection test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$1/key.pem" -out "$1/cert.pem" 2>/dev/null
