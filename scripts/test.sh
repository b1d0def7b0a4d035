#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the Linux build,
# and the Windows executable cross-compiled and tested under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in linux windows; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
(cd build/windows && cpack >/dev/null && echo "package: build/windows/$(ls collection-*.zip)")
