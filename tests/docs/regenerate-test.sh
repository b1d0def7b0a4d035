#!/usr/bin/env bash
# scripts/regenerate-golden.sh on a copy of the checkout, with a built Linux
# tree: on golden files that hold, it ends with 0 and changes nothing; a
# scenario's expected document, its expected message and the guide's example
# document, each made wrong, are written back as the command has them.
#
#   regenerate-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
(cd "$source" && git ls-files -z | xargs -0 cp --parents -t "$tmp")
cd "$tmp"
git init -q && git add -A && git -c user.name=t -c user.email=t@t commit -qm golden
log=$(mktemp)
trap 'rm -rf "$tmp" "$log"' EXIT
regenerate() { COLLECTION_BUILD=$build bash scripts/regenerate-golden.sh >"$log" 2>&1; }
regenerate || fail "on golden files that hold: $(tail -20 "$log")"
[ -z "$(git status --short)" ] || fail "it changed: $(git status --short)"
printf 'x' >>tests/e2e/scenarios/odd-strings/expect.collection.txt
printf 'not the message' >tests/e2e/scenarios/pci-mac-unreadable/expect.stdout
sed -i '0,/"uuid": "/s//"uuid": "0/' docs/DEPLOYMENT.md
[ "$(git status --short | wc -l)" = 3 ] || fail "the test's own edits: $(git status --short)"
regenerate || fail "on golden files made wrong: $(tail -20 "$log")"
[ -z "$(git status --short)" ] || fail "not written back as they were: $(git status --short) $(git diff | head -20)"
# What no file can say (a file written where the scenario expects none)
# stays for a person to look at: the script says so with its status.
cp -r tests/e2e/scenarios/single-adapter tests/e2e/scenarios/writes-unexpectedly
rm tests/e2e/scenarios/writes-unexpectedly/expect.collection.txt
if regenerate; then fail "a scenario the driver fails ended with 0: $(tail -20 "$log")"; fi
echo "ok: golden files kept, three made wrong written back, and a failing scenario's status passed on"
