#!/usr/bin/env bash
# cmake --install of a build lays out what the release carries: the
# executables and every file of packaging/files.txt, and nothing else.
#
#   install-test.sh BUILD_DIR SOURCE_DIR EXECUTABLE...
set -euo pipefail
build=$1 source=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp" >/dev/null
expected=$( (printf '%s\n' "$@"
             grep -v '^#' "$source/packaging/files.txt" | grep . | xargs -n1 basename) | sort)
actual=$(cd "$tmp" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || { echo "FAILED: installed $(diff <(echo "$expected") <(echo "$actual"))"; exit 1; }
grep -v '^#' "$source/packaging/files.txt" | grep . | while read -r f; do
  cmp -s "$source/$f" "$tmp/$(basename "$f")" || { echo "FAILED: $f installed with other bytes"; exit 1; }
done
echo "ok: $(echo "$actual" | wc -l) files"
