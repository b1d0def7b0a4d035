#!/usr/bin/env bash
# Runs collection.exe under Wine in a console (a pseudo-terminal) between two
# runs of a probe that prints the console's code pages. The stand-in sets both
# code pages to 65001 during the queries, as Windows PowerShell does; the
# command must leave the console as it found it, whether the run succeeds or
# fails.
set -euo pipefail
wine=$1 collection=$2 standin=$3 probe=$4
shift 4
source "$(dirname "$0")/lib.sh"
status=0
for scenario in "$@"; do
  new_sandbox "$standin"
  screen=$(with_standin "$scenario" \
    in_console "$wine cmd /c \"$(winpath "$probe") & $(winpath "$collection") & $(winpath "$probe")\"")
  pages=$(grep -o 'codepages=[0-9]*/[0-9]*' <<<"$screen" || true)
  calls=$(cat "$tmp/calls.log" 2>/dev/null || true)
  echo "$(basename "$scenario"): queries: ${calls//$'\n'/ }; probes:"
  echo "$pages"
  if [ "$(wc -l <<<"$pages")" -ne 2 ] || [ "$(head -n1 <<<"$pages")" != "$(tail -n1 <<<"$pages")" ] || [ -z "$calls" ]; then
    echo "FAILED: the console's code pages changed (or the run did not happen)"
    status=1
  fi
done
exit $status
