#!/usr/bin/env bash
# Fails unless the executable imports only DLLs that every Windows has, and
# carries the exploit mitigations: ASLR with relocations and high entropy, DEP,
# and stack-smashing protection, and restricts the DLL search to System32.
set -euo pipefail
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe")
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $imports
for dll in $imports; do
  case "$dll" in
    kernel32.dll|msvcrt.dll|user32.dll|ntdll.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
    *) echo "not a system DLL: $dll"; exit 1 ;;
  esac
done
# The first thing it does is to keep libraries loaded by name to System32.
grep -qw SetDefaultDllDirectories <<<"$headers" || { echo "FAILED: SetDefaultDllDirectories is not imported"; exit 1; }
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  grep -qw "$flag" <<<"$headers" || { echo "FAILED: DllCharacteristics lacks $flag"; exit 1; }
done
"$objdump" -h "$exe" | grep -q ' \.reloc ' || { echo "FAILED: no relocations, so no ASLR"; exit 1; }
# The stripped executable keeps the text that the stack protector prints.
grep -q 'stack smashing detected' "$exe" || { echo "FAILED: no stack-smashing protection"; exit 1; }
echo "mitigations: ASLR (relocations, high entropy), DEP, stack protector"
