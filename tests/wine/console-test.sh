#!/usr/bin/env bash
# Runs collection.exe under Wine with a pseudo-terminal as its standard
# output, so that it writes to a console. The console's code page is 437:
# only text handed over as UTF-16 shows "Büro-€" as such (UTF-8 bytes would
# show as "B├╝ro-Γé¼").
#
# A run in which the command never asked its first query (no stand-in log)
# and the console showed nothing never reached the command: under load Wine
# has been seen to end that early. It is reported and run once more in a new
# sandbox; a run that reached the command is never repeated.
set -euo pipefail
wine=$1 collection=$2 standin=$3 scenario=$4
source "$(dirname "$0")/lib.sh"
want='failed to parse macaddress: address Büro-€: invalid MAC address'
for attempt in 1 2; do
  new_sandbox "$standin"
  status=0
  screen=$(with_standin "$scenario" in_console "$wine $collection") || status=$?
  echo "console showed (status $status): $screen"
  if [ -z "$screen" ] && [ ! -e "$tmp/calls.log" ]; then
    echo "Wine did not start the command (attempt $attempt)"
    continue
  fi
  case "$screen" in
    *"$want"*) [ "$status" -eq 0 ] && echo "ok" && exit 0 ;;
  esac
  echo "missing: $want, or status $status is not 0"
  exit 1
done
exit 1
