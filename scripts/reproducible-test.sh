#!/usr/bin/env bash
# Builds collection.exe and the release zip twice from the same commit, in two
# clones in different folders, some seconds apart, and compares their SHA-256.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
commit=$(git rev-parse HEAD)
build() {
  local dir=$1
  git clone --quiet --no-checkout . "$dir/src"
  git -C "$dir/src" checkout --quiet "$commit"
  (cd "$dir/src" && cmake --preset windows -B "$dir/out" -DCOLLECTION_TESTS=OFF >/dev/null)
  cmake --build "$dir/out" --target release >/dev/null
  sha256sum "$dir/out/collection.exe" "$dir/out"/release/collection-*-win64.zip | awk '{print $1}'
}
first=$(build "$tmp/one")
sleep 2
second=$(build "$tmp/elsewhere/two")
echo "first build:  $(echo $first)"
echo "second build: $(echo $second)"
[ "$first" = "$second" ] || { echo "FAILED: the two builds differ"; exit 1; }
echo "ok: collection.exe and the zip are the same bytes"
