#!/usr/bin/env bash
# The organisation's identity in every catalogue field: the three
# executables built with a catalogue of its own (CMake's
# COLLECTION_CATALOGUE), then the release made with the same file; each
# field read back from the built files: the executables' CompanyName, the
# package's Manufacturer (and its summary's author), ARPCONTACT,
# ARPHELPLINK, ARPURLINFOABOUT, ARPPRODUCTICON with its icon, and the SBOM's
# supplier, manufacturer and the product's pages. A release made with
# another catalogue than the executables were built with is refused.
#
#   tests/release/catalogue-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $1"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A one-image icon: an ICONDIR, its entry, and a 1x1 PNG.
python3 - "$tmp/contoso.ico" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 6, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(b'\x00\x00\x66\xcc\xff')) + chunk(b'IEND', b''))
head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 1, 1, 0, 0, 1, 32, len(png), 22)
open(sys.argv[1], 'wb').write(head + png)
PY
cat >"$tmp/catalogue.json" <<'JSON'
{
  "publisher": "Contoso IT",
  "contact": "Contoso IT security, it-security@contoso.example",
  "support_url": "https://support.contoso.example/collection",
  "information_url": "https://contoso.example/collection",
  "privacy_url": "https://contoso.example/privacy",
  "icon": "contoso.ico"
}
JSON
cmake --preset windows -S "$root" -B "$tmp/build" -DCOLLECTION_CATALOGUE="$tmp/catalogue.json" -DCOLLECTION_TESTS=OFF \
  >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "configure"; }
cmake --build "$tmp/build" --target collection collection-report collection-task >"$tmp/build.log" 2>&1 ||
  { tail -20 "$tmp/build.log"; fail "build"; }
commit="$tmp/build/commit_hash.txt"
# Executables of one catalogue, a release of the other: refused.
if python3 "$root/release/release.py" "$tmp/build" "$commit" "$tmp/mixed" 9.9.9 >"$tmp/mixed.log" 2>&1; then
  fail "a release of the project's catalogue was made from executables built with another"
fi
grep -q "its CompanyName is 'Contoso IT', the catalogue's publisher 'the collection authors'" "$tmp/mixed.log" ||
  fail "the refusal: $(cat "$tmp/mixed.log")"
COLLECTION_CATALOGUE=$tmp/catalogue.json python3 "$root/release/release.py" "$tmp/build" "$commit" "$tmp/out" 9.9.9 \
  >"$tmp/release.log" 2>&1 || { cat "$tmp/release.log"; fail "the release with the organisation's catalogue"; }
cd "$tmp/out"
for exe in collection.exe collection-report.exe collection-task.exe; do
  [ "$(PYTHONPATH=$root/release python3 -c 'import sys; from common import version_resource; print(version_resource(sys.argv[1])["CompanyName"])' "$exe")" = "Contoso IT" ] ||
    fail "$exe: its CompanyName"
done
msi=collection-9.9.9-x64.msi
property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p {print $2}'; }
[ "$(property Manufacturer)" = "Contoso IT" ] || fail "Manufacturer: $(property Manufacturer)"
[ "$(property ARPCONTACT)" = "Contoso IT security, it-security@contoso.example" ] || fail "ARPCONTACT: $(property ARPCONTACT)"
[ "$(property ARPHELPLINK)" = "https://support.contoso.example/collection" ] || fail "ARPHELPLINK: $(property ARPHELPLINK)"
[ "$(property ARPURLINFOABOUT)" = "https://contoso.example/collection" ] || fail "ARPURLINFOABOUT: $(property ARPURLINFOABOUT)"
[ "$(property ARPPRODUCTICON)" = "product.ico" ] || fail "ARPPRODUCTICON: $(property ARPPRODUCTICON)"
msiinfo export "$msi" Icon | tr -d '\r' | grep -q '^product.ico' || fail "no product.ico in the Icon table"
msiinfo suminfo "$msi" | grep -q '^Author: *Contoso IT$' || fail "the summary's author: $(msiinfo suminfo "$msi")"
python3 - collection-9.9.9.cdx.json <<'PY' || fail "the SBOM's supplier"
import json, sys
bom = json.load(open(sys.argv[1], encoding='utf-8'))
meta = bom['metadata']
for who in (meta['supplier'], meta['manufacturer'], meta['component']['supplier']):
    assert who == {'name': 'Contoso IT', 'url': ['https://contoso.example/collection']}, who
refs = {r['type']: r['url'] for r in meta['component']['externalReferences']}
assert refs == {'website': 'https://contoso.example/collection', 'support': 'https://support.contoso.example/collection',
                'other': 'https://contoso.example/privacy'}, refs
apps = [c for c in bom['components'] if c['type'] == 'application']
assert apps and all(c['supplier']['name'] == 'Contoso IT' for c in apps), apps
PY
# A catalogue that is not one is refused before anything is made.
printf '{"publisher": "Contoso", "colour": "blue"}' >"$tmp/bad.json"
if COLLECTION_CATALOGUE=$tmp/bad.json python3 "$root/release/release.py" "$tmp/build" "$commit" "$tmp/bad" 9.9.9 >/dev/null 2>&1; then
  fail "a catalogue with an unknown field was taken"
fi
printf '{"publisher": "Contoso IT", "support_url": "http://support.contoso.example"}' >"$tmp/bad.json"
if COLLECTION_CATALOGUE=$tmp/bad.json python3 "$root/release/release.py" "$tmp/build" "$commit" "$tmp/bad" 9.9.9 >/dev/null 2>&1; then
  fail "a catalogue with an http:// address was taken"
fi
echo "ok: the organisation's catalogue in the executables, the package (Manufacturer, ARPCONTACT, ARPHELPLINK, ARPURLINFOABOUT, ARPPRODUCTICON, its author) and the SBOM"
