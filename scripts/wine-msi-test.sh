#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix of its own:
# a silent install of the release's package, a run through the installed
# wrapper with the stand-in PowerShell, an upgrade to a higher version, a
# refused downgrade, and an uninstall.
#
#   scripts/wine-msi-test.sh WINE EXE MAP COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO
#
# SCENARIO must succeed and FAILING_SCENARIO fail with status 1 (tests/e2e).
set -euo pipefail
wine=$1 exe=$2 map=$3 commit_file=$4 standin=$5
scenario=$(cd "$6" && pwd) failing=$(cd "$7" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-lib.sh"
new_sandbox "$standin"
fail() { echo "FAILED: $1"; exit 1; }

# The release's package, version 9.9.9, and a higher one, 9.9.10, whose
# collection.exe differs by bytes appended after the image (it still runs).
bash "$here/release.sh" "$exe" "$map" "$commit_file" "$tmp/release" 9.9.9 >/dev/null
old_msi=$tmp/release/collection-9.9.9-x64.msi
mkdir "$tmp/next"
{ cat "$exe"; printf 'next version'; } >"$tmp/next/collection.exe"
root=$(dirname "$here")
python3 "$here/msi.py" "$tmp/next/collection-9.9.10-x64.msi" 9.9.10 "$tmp/next/collection.exe" >/dev/null
new_msi=$tmp/next/collection-9.9.10-x64.msi

export WINEPREFIX=$tmp/prefix
# Ends the prefix's wineserver before the sandbox goes, pass or fail.
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "${sandboxes[@]}"' EXIT
bash "$here/wine-prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
program=$WINEPREFIX/drive_c/Program\ Files/collection
data=$WINEPREFIX/drive_c/ProgramData/collection
msiexec() { local status=0; "$wine" msiexec "$@" /qn >/dev/null 2>&1 || status=$?; echo "$status"; }
# The products registered with Windows: "name version" per line.
registered() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {name = ""} $1 == "DisplayName" {name = $3} $1 == "DisplayVersion" && name != "" {print name, $3}' |
    grep '^collection ' || true
}
wrapper() {
  local status=0
  with_standin "$1" "$wine" cmd /c "$2" >"$tmp/stdout" 2>/dev/null || status=$?
  echo "$status"
}

# Install, silently.
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install failed"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after the install: $(registered)"
for f in collection.exe $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename); do
  [ -f "$program/$f" ] || fail "not installed: $f"
done
cmp -s "$program/collection.exe" "$tmp/release/collection.exe" || fail "the installed collection.exe is not the release's"
cmp -s "$program/run-collection.cmd" "$root/packaging/run-collection.cmd" || fail "the installed wrapper differs"
[ -d "$data" ] || fail "no data folder C:\\ProgramData\\collection"
echo "installed: $(registered)"

# A run through the wrapper writes collection.txt in the data folder; a
# failing run's status comes through; the wrapper's own failure is 2.
wrapper_path='C:\Program Files\collection\run-collection.cmd'
status=$(wrapper "$scenario" "$wrapper_path")
[ "$status" = 0 ] || fail "the run through the wrapper ended with $status: $(cat "$tmp/stdout")"
version=$(cat "$commit_file")
cmp -s "$data/collection.txt" <(sed "s/@VERSION@/$version/" "$scenario/expect.collection.txt") ||
  fail "collection.txt in the data folder is not the expected document"
[ ! -e "$tmp/work/collection.txt" ] || fail "the wrapper wrote into the caller's folder"
status=$(wrapper "$failing" "$wrapper_path")
[ "$status" = 1 ] || fail "a failing run through the wrapper ended with $status, not 1"
cmp -s "$tmp/stdout" "$failing/expect.stdout" || fail "the failing run's message: $(cat "$tmp/stdout")"
cp "$root/packaging/run-collection.cmd" "$tmp/app/"
[ "$(wrapper "$scenario" "$(winpath "$tmp/app/run-collection.cmd")")" = 2 ] ||
  fail "the wrapper without collection.exe beside it did not end with 2"
mv "$data" "$data.away"
[ "$(wrapper "$scenario" "$wrapper_path")" = 2 ] || fail "the wrapper without its data folder did not end with 2"
mv "$data.away" "$data"
echo "wrapper: 0 and 1 passed through, 2 for its own failures; collection.txt written in the data folder"

# Upgrade: one product afterwards, the new collection.exe in place.
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade failed"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the upgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the upgrade did not replace collection.exe"
[ -f "$data/collection.txt" ] || fail "the upgrade removed collection.txt"
echo "upgraded: $(registered)"

# Downgrade: refused (Windows Installer's 1603; Wine hands back its low
# byte), nothing changed.
status=$(msiexec /i "$(winpath "$old_msi")")
[ "$status" != 0 ] || fail "the older package installed over the newer one"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the refused downgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the refused downgrade changed collection.exe"
echo "downgrade refused with status $status"

# Uninstall: the program folder and the registration go, collection.txt and
# so its folder stay.
[ "$(msiexec /x "$(winpath "$new_msi")")" = 0 ] || fail "the uninstall failed"
[ -z "$(registered)" ] || fail "still registered after the uninstall: $(registered)"
[ ! -e "$program" ] || fail "left behind: $(ls "$program")"
[ -f "$data/collection.txt" ] || fail "the uninstall removed collection.txt"
echo "uninstalled; kept: $(ls "$data")"

# Without a collection.txt, the uninstall takes the empty data folder too.
rm "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the second install failed"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the second uninstall failed"
[ ! -e "$data" ] || fail "the empty data folder stayed"
echo "an uninstall without collection.txt removes the data folder"
echo ok
