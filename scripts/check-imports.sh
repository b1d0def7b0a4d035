#!/usr/bin/env bash
# Fails unless the executable imports only DLLs that every Windows has.
set -euo pipefail
objdump=$1
exe=$2
imports=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $imports
for dll in $imports; do
  case "$dll" in
    kernel32.dll|msvcrt.dll|advapi32.dll|user32.dll|ntdll.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
    *) echo "not a system DLL: $dll"; exit 1 ;;
  esac
done
