#!/usr/bin/env bash
# Kills collection.exe under Wine while its first query runs; the query (a
# stand-in that sleeps, then logs "woke") must end with it rather than run on
# alone.
set -euo pipefail
wine=$1 collection=$2 standin=$3 scenario=$4
source "$(dirname "$0")/lib.sh"
new_sandbox "$standin"
# A name of its own, so that taskkill reaches no other test's command.
cp "$collection" "$tmp/app/collection-orphan-test.exe"
log=$tmp/calls.log
with_standin "$scenario" "$wine" "$tmp/app/collection-orphan-test.exe" >/dev/null 2>&1 &
runner=$!
for _ in $(seq 100); do
  grep -q '^adapters 1' "$log" 2>/dev/null && break
  sleep 0.2
done
grep -q '^adapters 1' "$log" || { echo "the first query never started"; exit 1; }
"$wine" taskkill /F /IM collection-orphan-test.exe >/dev/null 2>&1 || true
wait "$runner" || true
sleep_ms=$(cat "$scenario/adapters.sleep.ms")
sleep $(( sleep_ms / 1000 + 3 ))
echo "query log: $(tr '\n' ' ' <"$log")"
if grep -q '^woke' "$log"; then
  echo "FAILED: the query outlived the killed command"
  exit 1
fi
echo ok
