#!/usr/bin/env bash
shopt -s extglob
# Runs collection.exe once under Wine with its DLL loads traced and holds the
# list to what it imports and what those need: kernel32.dll (with
# kernelbase.dll behind it) and msvcrt.dll, all from System32. In particular
# no cryptographic provider (rsaenh.dll, crypt32.dll, bcrypt.dll), which the
# stack protector's canary once loaded.
set -euo pipefail
wine=$1 collection=$2 standin=$3 scenario=$4
source "$(dirname "$0")/lib.sh"
new_sandbox "$standin"
run_status=0
with_standin "$scenario" env WINEDEBUG=+pid,+loaddll "$wine" "$collection" >"$tmp/trace.txt" 2>&1 || run_status=$?
[ "$run_status" -eq 0 ] || { echo "FAILED: the run ended with status $run_status"; tail -20 "$tmp/trace.txt"; exit 1; }
# Lines start with the process id; the command's process is the one that
# loaded collection.exe.
pid=$(grep -m1 -i 'Loaded L".*collection\.exe"' "$tmp/trace.txt" | cut -d: -f1)
[ -n "$pid" ] || { echo "FAILED: no trace of collection.exe"; cat "$tmp/trace.txt"; exit 1; }
# The trace doubles each backslash of a path.
loaded=$(grep "^$pid:.*:loaddll:" "$tmp/trace.txt" | sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' | tr -s "\\\\" |
  grep -vi 'collection\.exe$' | tr '[:upper:]' '[:lower:]' | sort -u)
echo "loaded:" "$(tr '\n' ' ' <<<"$loaded")"
status=0
for dll in $loaded; do
  case "$dll" in
    "c:\\windows\\system32\\"@(ntdll|kernelbase|kernel32|msvcrt).dll) ;;
    *) echo "FAILED: loaded $dll"; status=1 ;;
  esac
done
exit $status
