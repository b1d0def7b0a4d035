#!/usr/bin/env bash
# Builds collection and runs it once against the sample host in examples/host:
# the stand-in powershell answers with that host's recorded query outputs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
cp build/linux/tests/fake_powershell "$work/bin/powershell"

status=0
(cd "$work/run" &&
  PATH="$work/bin" FAKE_POWERSHELL_SCENARIO="$root/examples/host" FAKE_POWERSHELL_LOG="$work/calls.log" \
    "$root/build/linux/collection") || status=$?
echo
echo "collection exited with status $status; queries run: $(tr '\n' ' ' < "$work/calls.log")"
echo "--- collection.txt"
cat "$work/run/collection.txt"
echo
