#!/usr/bin/env bash
# Fails unless the executable carries the exploit mitigations: ASLR with
# relocations and high entropy, DEP, stack-smashing protection, and the DLL
# search kept to System32 (SetDefaultDllDirectories imported).
set -euo pipefail
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe")
grep -qw SetDefaultDllDirectories <<<"$headers" || { echo "FAILED: SetDefaultDllDirectories is not imported"; exit 1; }
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  grep -qw "$flag" <<<"$headers" || { echo "FAILED: DllCharacteristics lacks $flag"; exit 1; }
done
"$objdump" -h "$exe" | grep -q ' \.reloc ' || { echo "FAILED: no relocations, so no ASLR"; exit 1; }
# The stripped executable keeps the text that the stack protector prints.
grep -q 'stack smashing detected' "$exe" || { echo "FAILED: no stack-smashing protection"; exit 1; }
echo "mitigations: ASLR (relocations, high entropy), DEP, stack protector, DLL search in System32"
