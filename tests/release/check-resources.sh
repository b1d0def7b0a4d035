#!/usr/bin/env bash
# Reads an executable's version resource and manifest back under Wine and
# checks them: the version of the project everywhere, the commit the build
# came from after it in ProductVersion (VERSION+COMMIT), the file names, the
# publisher, and a manifest that never asks for elevation.
#
#   check-resources.sh WINE PROBE EXE VERSION COMMIT_FILE
set -euo pipefail
wine=$1 probe=$2 exe=$3 version=$4 commit_file=$5
commit=$(cat "$commit_file")
name=$(basename "$exe")
out=$("$wine" "$probe" "$exe" | tr -d '\r')
echo "$out" | cut -c1-200
fail() { echo "FAILED: $1"; exit 1; }
grep -qx "FixedFileVersion=$version.0" <<<"$out" || fail "numeric file version is not $version.0"
grep -qx "FixedProductVersion=$version.0" <<<"$out" || fail "numeric product version is not $version.0"
grep -qx "FileVersion=$version" <<<"$out" || fail "FileVersion is not $version"
grep -qx "ProductVersion=$version+$commit" <<<"$out" || fail "ProductVersion is not $version+$commit"
grep -qx "ProductName=collection" <<<"$out" || fail "ProductName"
grep -qx "OriginalFilename=$name" <<<"$out" || fail "OriginalFilename"
grep -qx "CompanyName=the collection authors" <<<"$out" || fail "CompanyName"
grep -q '^FileDescription=.' <<<"$out" || fail "FileDescription"
manifest=$(grep '^Manifest=' <<<"$out") || fail "no manifest resource"
grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "the manifest does not ask for asInvoker"
# Windows 8 / Server 2012 and later, as Get-NetAdapter needs: 8, 8.1, 10/11.
[ "$(grep -o '<supportedOS ' <<<"$manifest" | wc -l)" -eq 3 ] || fail "the manifest does not list Windows 8 to 11"
grep -q '35138b9a-5d96-4fbd-8e2d-a2440225f93a' <<<"$manifest" && fail "the manifest lists Windows 7"
echo ok
