#!/usr/bin/env bash
# collection-task --summary against starting collection-task.exe with an
# unknown option (which prints its usage and ends): the time --summary adds
# to a start, under Wine, in a prefix of its own with a good run's record.
# Medians of ROUNDS interleaved runs of each.
#
#   bench/summary_time.sh [WINDOWS-BUILD-DIR] [ROUNDS]   (default build/windows, 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
rounds=${2:-21}
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
bash "$root/tests/wine/prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
task="$build/collection-task.exe"
key='HKLM\Software\collection'
now=$(date -u +%Y-%m-%dT%H:%M:%SZ)
for v in "Uuid REG_SZ 4c4c4544-0042-3510-8052-b4c04f563132" "Version REG_SZ unknown" "LastRunTime REG_SZ $now" \
         "LastSuccessTime REG_SZ $now" "LastRunStatus REG_DWORD 0"; do
  read -r name type data <<<"$v"
  "$wine" reg add "$key" /v "$name" /t "$type" /d "$data" /reg:64 /f >/dev/null 2>&1
done
"$wine" reg add "$key" /v MacAddresses /t REG_MULTI_SZ /d '02:1a:2b:3c:4d:5e\002:aa:bb:cc:dd:ee' /reg:64 /f >/dev/null 2>&1
# The wineserver kept running between runs, as on Windows the system is.
"$wine" "$task" --summary >/dev/null 2>&1 || { echo "summary_time.sh: --summary did not end with 0" >&2; exit 1; }
seconds() { local s e; s=$(date +%s.%N); "$wine" "$task" "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
: >"$WINEPREFIX/summary"
: >"$WINEPREFIX/usage"
for _ in $(seq "$rounds"); do
  seconds --summary >>"$WINEPREFIX/summary"
  seconds --bogus >>"$WINEPREFIX/usage"
done
median() { sort -g "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
s=$(median "$WINEPREFIX/summary") u=$(median "$WINEPREFIX/usage")
printf 'collection-task under Wine, medians of %d interleaved runs: --summary %.3f s, an unknown option %.3f s: %.2fx\n' \
  "$rounds" "$s" "$u" "$(echo "$s / $u" | bc -l)"
