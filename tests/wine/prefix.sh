#!/usr/bin/env bash
# Makes a fresh Wine prefix for the tests. Wine ships a placeholder
# powershell.exe on its default search path; it is removed so that the tests
# alone decide which powershell exists.
set -euo pipefail
wine=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A wineserver from the previous run may still be ending and writing into the
# prefix ("Directory not empty"): wait for it first.
[ -d "$prefix" ] && "$(dirname "$wine")/wineserver" -w
rm -rf "$prefix"
"$wine" wineboot --init >/dev/null 2>&1
# Wine's registry sets PATHEXT over the inherited environment; without it the
# scenarios control PATHEXT, and its absence (the default list) is tested too.
"$wine" reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATHEXT /f >/dev/null 2>&1
"$(dirname "$wine")/wineserver" -w
found=$(find "$prefix/drive_c" -iname powershell.exe)
[ -z "$found" ] || find "$prefix/drive_c" -iname powershell.exe -delete
echo "wine prefix ready in $prefix (removed: ${found:-nothing})"
