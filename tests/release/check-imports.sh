#!/usr/bin/env bash
# Fails unless the executable imports exactly kernel32.dll and msvcrt.dll,
# the two DLLs the README promises: every Windows has them in System32.
set -euo pipefail
objdump=$1
exe=$2
imports=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
echo "imports: $imports"
[ "$imports" = "kernel32.dll msvcrt.dll " ] || { echo "FAILED: expected kernel32.dll and msvcrt.dll only"; exit 1; }
