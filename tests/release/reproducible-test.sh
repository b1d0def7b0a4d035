#!/usr/bin/env bash
# Builds the three executables and the release (zip, Windows Installer package, SBOM)
# twice from the same commit, in two clones in different folders, some
# seconds apart, and compares their SHA-256.
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
commit=$(git rev-parse HEAD)
build() {
  local dir=$1
  git clone --quiet --no-checkout . "$dir/src"
  git -C "$dir/src" checkout --quiet "$commit"
  (cd "$dir/src" && cmake --preset windows -B "$dir/out" -DCOLLECTION_TESTS=OFF >/dev/null)
  cmake --build "$dir/out" --target release >/dev/null
  (cd "$dir/out" && sha256sum collection.exe collection-report.exe collection-task.exe release/collection-*-win64.zip \
    release/collection-*-x64.msi \
    release/collection-*.cdx.json)
}
first=$(build "$tmp/one")
sleep 2
second=$(build "$tmp/elsewhere/two")
echo "first build:"; echo "$first"
echo "second build:"; echo "$second"
[ "$(echo "$first" | wc -l)" -eq 6 ] || { echo "FAILED: a release file is missing"; exit 1; }
[ "$first" = "$second" ] || { echo "FAILED: the two builds differ"; exit 1; }
echo "ok: the three executables, the zip, the package and the SBOM are the same bytes"
