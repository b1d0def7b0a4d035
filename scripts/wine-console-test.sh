#!/usr/bin/env bash
# Runs collection.exe under Wine with a pseudo-terminal as its standard
# output, so that it writes to a console. The console's code page is 437:
# only text handed over as UTF-16 shows "Büro-€" as such (UTF-8 bytes would
# show as "B├╝ro-Γé¼").
set -euo pipefail
wine=$1 collection=$2 standin=$3 scenario=$4
source "$(dirname "$0")/wine-lib.sh"
new_sandbox "$standin"
screen=$(with_standin "$scenario" in_console "$wine $collection")
echo "console showed: $screen"
want='failed to parse macaddress: address Büro-€: invalid MAC address'
case "$screen" in
  *"$want"*) echo "ok" ;;
  *) echo "missing: $want"; exit 1 ;;
esac
