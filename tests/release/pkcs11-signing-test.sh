#!/usr/bin/env bash
# The release signed as an organisation signs it, end to end, with stand-ins
# for what it would have: a token (SoftHSM 2) holding a code-signing key that
# was generated on it and never leaves it, a throw-away CA that issued the
# certificate (extended key usage codeSigning), and a time-stamp authority
# answering RFC 3161 on 127.0.0.1 (`openssl ts`, started and stopped here).
# The release flow signs the three executables and the package through
# release/sign.sh; each file then verifies against that CA with its
# time-stamp, one changed byte fails verification, no private key but the
# test CA's and the time-stamp authority's is in any file, and the signed
# collection.exe runs every end-to-end scenario under Wine.
#
#   tests/release/pkcs11-signing-test.sh EXE_DIR COMMIT_FILE WINE E2E_DRIVER STANDIN SCENARIOS
#
# E2E_DRIVER is the Windows-built end-to-end driver (collection_e2e_tests.exe),
# STANDIN the stand-in powershell.exe; WINEPREFIX is the caller's.
set -euo pipefail
exe_dir=$(cd "$1" && pwd) commit_file=$2 wine=$3 driver=$4 standin=$5 scenarios=$(cd "$6" && pwd)
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $1"; exit 1; }
tmp=$(mktemp -d)
tsa_pid=
cleanup() { [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
module=/usr/lib/softhsm/libsofthsm2.so
[ -e "$module" ] || fail "no SoftHSM 2 module at $module (Debian's softhsm2)"

# The token, and the key generated on it: sensitive, never extractable.
mkdir "$tmp/tokens" "$tmp/ca" "$tmp/tsa"
export SOFTHSM2_CONF=$tmp/softhsm2.conf
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$tmp/tokens" >"$SOFTHSM2_CONF"
softhsm2-util --init-token --free --label collection-test --so-pin 87654321 --pin 24681357 >/dev/null
pkcs11-tool --module "$module" --login --pin 24681357 --keypairgen --key-type rsa:2048 --label codesign --id 01 \
  >/dev/null 2>&1
pkcs11-tool --module "$module" --login --pin 24681357 -O 2>/dev/null | grep -A5 '^Private Key Object' |
  grep -q 'Access: *sensitive, always sensitive, never extractable' || fail "the token's key may leave it"
# The PIN from a file, as pin-source names it; the URI also as pin-value.
printf '24681357' >"$tmp/pin"
key_uri="pkcs11:token=collection-test;object=codesign;type=private;pin-source=file:$tmp/pin"

# The CA, and the certificate it issues for the token's key (the request
# signed on the token, through OpenSSL's pkcs11 engine).
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=collection test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tmp/ca/key.pem" -out "$tmp/ca/cert.pem" 2>/dev/null
cat >"$tmp/engine.cnf" <<CNF
openssl_conf = conf
[conf]
engines = engines
[engines]
pkcs11 = pkcs11
[pkcs11]
engine_id = pkcs11
MODULE_PATH = $module
CNF
OPENSSL_CONF=$tmp/engine.cnf openssl req -new -engine pkcs11 -keyform engine -key "$key_uri" \
  -subj "/CN=collection test signing" -out "$tmp/codesign.csr" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$tmp/codesign.ext"
openssl x509 -req -in "$tmp/codesign.csr" -CA "$tmp/ca/cert.pem" -CAkey "$tmp/ca/key.pem" -CAcreateserial \
  -days 2 -extfile "$tmp/codesign.ext" -out "$tmp/codesign.pem" 2>/dev/null
openssl x509 -in "$tmp/codesign.pem" -noout -ext extendedKeyUsage | grep -q 'Code Signing' || fail "no codeSigning usage"

# The time-stamp authority: its own certificate (timeStamping, critical),
# answering on 127.0.0.1 at a port the system picks.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=collection test time-stamp authority" \
  -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=critical,timeStamping" -keyout "$tmp/tsa/key.pem" -out "$tmp/tsa/cert.pem" 2>/dev/null
cat >"$tmp/tsa/ts.cnf" <<CNF
[tsa_config]
serial = $tmp/tsa/serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
echo 01 >"$tmp/tsa/serial"
python3 "$root/tests/release/time-stamp-authority.py" "$tmp/tsa" >"$tmp/tsa/port" &
tsa_pid=$!
for _ in $(seq 50); do [ -s "$tmp/tsa/port" ] && break; sleep 0.1; done
[ -s "$tmp/tsa/port" ] || fail "the time-stamp authority did not start"
cat "$tmp/ca/cert.pem" "$tmp/tsa/cert.pem" >"$tmp/trusted.pem"

# The release, signed on the token.
export COLLECTION_SIGN_PKCS11_MODULE=$module
COLLECTION_SIGN_TIMESTAMP_URL="http://127.0.0.1:$(cat "$tmp/tsa/port")"
export COLLECTION_SIGN_TIMESTAMP_URL
export COLLECTION_SIGN_CA_FILE=$tmp/trusted.pem
python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/release" 9.9.9 "$tmp/codesign.pem" "$key_uri" \
  >"$tmp/release.log" 2>&1 || { cat "$tmp/release.log"; fail "the release could not be signed on the token"; }
cd "$tmp/release"
signed="collection.exe collection-report.exe collection-task.exe collection-9.9.9-x64.msi"
for f in $signed; do
  osslsigncode verify -CAfile "$tmp/ca/cert.pem" -TSA-CAfile "$tmp/tsa/cert.pem" -in "$f" >"$tmp/verify.txt" 2>&1 ||
    { cat "$tmp/verify.txt"; fail "$f does not verify against the test CA"; }
  grep -q 'Timestamp Server Signature verification: ok' "$tmp/verify.txt" || fail "$f carries no time-stamp that verifies"
  grep -q 'Subject: /CN=collection test signing' "$tmp/verify.txt" || fail "$f is not signed by the token's certificate"
  { [ "$(grep -ci 'digest algorithm *: *SHA256' "$tmp/verify.txt")" -ge 2 ] &&
    ! grep -qi 'digest algorithm *: *SHA1' "$tmp/verify.txt"; } || fail "$f is not signed with SHA-256 throughout"
done
sha256sum --quiet -c SHA256SUMS || fail "SHA256SUMS does not hold"
for f in $signed; do
  grep -q "  $f\$" SHA256SUMS || fail "SHA256SUMS does not name $f"
done
python3 - collection-9.9.9.cdx.json <<'PY' || fail "the SBOM does not name the signed files"
import hashlib, json, sys
bom = json.load(open(sys.argv[1], encoding='utf-8'))
named = {c['name']: c for c in bom['components']}
named['collection'] = bom['metadata']['component']
for f in ('collection.exe', 'collection-report.exe', 'collection-task.exe', 'collection-9.9.9-x64.msi'):
    digest = hashlib.sha256(open(f, 'rb').read()).hexdigest()
    c = named[f[:-len('.exe')] if f.endswith('.exe') else f]
    assert c['hashes'] == [{'alg': 'SHA-256', 'content': digest}], (f, c['hashes'], digest)
PY
echo "signed on the token: three executables and the package, each verified with its time-stamp; SHA256SUMS and the SBOM name them"

# One changed byte in a signed file: its signature no longer verifies.
for f in collection.exe collection-9.9.9-x64.msi; do
  cp "$f" "$tmp/changed"
  size=$(stat -c %s "$tmp/changed")
  offset=$((size / 2))
  byte=$(od -An -tu1 -j "$offset" -N1 "$tmp/changed" | tr -d ' ')
  printf '%b' "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$tmp/changed" bs=1 seek="$offset" conv=notrunc 2>/dev/null
  if osslsigncode verify -CAfile "$tmp/ca/cert.pem" -TSA-CAfile "$tmp/tsa/cert.pem" -in "$tmp/changed" >/dev/null 2>&1; then
    fail "$f with one byte changed still verifies"
  fi
done
echo "one changed byte: the signature fails"

# Against a CA that did not issue the certificate, sign.sh fails and leaves
# no signed file; a PIN given as pin-value reaches no command line.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=another CA" -keyout "$tmp/other.key" \
  -out "$tmp/other.pem" 2>/dev/null
if COLLECTION_SIGN_CA_FILE=$tmp/other.pem bash "$root/release/sign.sh" "$exe_dir/collection.exe" "$tmp/wrong.exe" \
  "$tmp/codesign.pem" "$key_uri" >/dev/null 2>&1; then
  fail "a signature that does not verify against the CA given was taken"
fi
[ ! -e "$tmp/wrong.exe" ] || fail "a signature that does not verify was left"
value_uri="pkcs11:token=collection-test;object=codesign;type=private;pin-value=24681357"
PATH="$tmp/spy:$PATH"
mkdir "$tmp/spy"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec /usr/bin/osslsigncode "$@"\n' "$tmp/spy/args" >"$tmp/spy/osslsigncode"
chmod +x "$tmp/spy/osslsigncode"
bash "$root/release/sign.sh" "$exe_dir/collection.exe" "$tmp/by-value.exe" "$tmp/codesign.pem" "$value_uri" >/dev/null
! grep -q 24681357 "$tmp/spy/args" || fail "the PIN was on osslsigncode's command line"
PATH=${PATH#"$tmp/spy:"}
echo "a CA that did not issue it: refused, nothing left; a pin-value on no command line"

# No private key but the test CA's and the time-stamp authority's is in a
# file: the code-signing key stayed on the token.
found=$(grep -rl -e 'PRIVATE KEY' "$tmp" --exclude-dir=tokens | sort || true)
[ "$found" = "$(printf '%s\n' "$tmp/ca/key.pem" "$tmp/other.key" "$tmp/tsa/key.pem" | sort)" ] ||
  fail "private keys in files: $found"
echo "no key outside the token but the test CA's and the time-stamp authority's"

# The signed collection.exe through every end-to-end scenario under Wine.
kill "$tsa_pid"
wait "$tsa_pid" 2>/dev/null || true
tsa_pid=
winpath() { echo "Z:$1" | tr / "\\\\"; }
E2E_COLLECTION=$(winpath "$tmp/release/collection.exe") E2E_STANDIN=$(winpath "$standin") \
  E2E_VERSION_FILE=$(winpath "$(realpath "$commit_file")") E2E_SCENARIOS=$(winpath "$scenarios") \
  bash "$root/tests/wine/gtest.sh" "$wine" "$driver" --gtest_filter='E2E/Scenario.Run/*' --gtest_brief=1 \
  >"$tmp/e2e.log" 2>&1 || { tail -30 "$tmp/e2e.log"; fail "the signed collection.exe failed a scenario under Wine"; }
echo "the signed collection.exe: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$tmp/e2e.log" | head -1), every scenario passed"
echo "ok"
