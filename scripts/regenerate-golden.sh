#!/usr/bin/env bash
# Rewrites every golden file from the built Linux binary, then shows what
# changed: the end-to-end scenarios' expect.stdout, expect.status,
# expect.calls and expect.collection.txt (a platform's own expect.X.posix
# where there is one), and the example document in docs/DEPLOYMENT.md. Only
# files that differ from what the command does are written. Review the diff
# and keep it with git add, or drop it with git checkout.
#
# Scenarios that run only on Windows (only.windows) and the system-message
# texts that differ between Windows and Wine (expect.stdout-prefix) are not
# regenerated here.
#
# COLLECTION_BUILD names a Linux build to use as it is (the golden files'
# own test does); without it, build/linux is configured and built first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build=${COLLECTION_BUILD:-}
if [ -z "$build" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux >/dev/null
  build=build/linux
fi
# The driver still fails a scenario for what no file can say (a file written
# where none should be); those stay for a person to look at.
status=0
E2E_REGENERATE=1 E2E_SCENARIOS="$root/tests/e2e/scenarios" "$build/tests/e2e/collection_e2e_tests" --gtest_brief=1 ||
  status=$?
GUIDE_REGENERATE=1 /usr/bin/python3 tests/docs/check-guide.py docs/collection.md docs/DEPLOYMENT.md \
  docs/collection.schema.json "$build/collection" "$build/tests/fake_powershell" examples/host >/dev/null ||
  status=$?
git status --short -- tests/e2e/scenarios docs
git --no-pager diff -- tests/e2e/scenarios docs
exit "$status"
