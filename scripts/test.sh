#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every
# test: the Linux build (with the end-to-end scenarios once more under
# valgrind, and every document written checked against the schema), the
# Windows executable cross-compiled and tested under Wine (the scenarios
# through a driver built for Windows; the release flow with its package,
# SBOM and notices, the package installed, upgraded and removed under Wine,
# signing and the exploit mitigations), the Linux build again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for FUZZ_SECONDS (default
# 60). Release (-O3) builds of both platforms are built too, warnings as
# errors, and run through the end-to-end scenarios; the release is built
# twice and compared. The static analysis
# (scripts/static-analysis.sh: clang-tidy, shellcheck, actionlint) runs once
# the Linux and Windows builds are configured.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
fi
for preset in linux windows sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  # The analysis reads the Linux and the Windows builds' compile commands.
  [ "$preset" != windows ] || bash scripts/static-analysis.sh
  ctest --preset "$preset"
done
for preset in linux-release windows-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  # The end-to-end scenarios against the -O3 build, where a fault that only
  # optimisation brings out would show; the unit tests run on the builds above.
  ctest --preset "$preset"
done
cmake --build --preset windows --target release
# The release target's own output: every file SHA256SUMS lists holds.
(cd build/windows/release && sha256sum --quiet -c SHA256SUMS && echo "release: $(printf '%s ' *)")
# One version in the exe, the package and the SBOM, the commit beside it.
# The check itself refuses a copy of the release with any one of them wrong.
for mode in "" --self-test; do
  PYTHONPATH=release python3 tests/release/check-version-story.py $mode build/windows/release \
    "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)" "$(cat build/windows/commit_hash.txt)"
done
bash tests/release/reproducible-test.sh
# The organisation's own catalogue fields, built in and read back.
bash tests/release/catalogue-test.sh
cmake --preset fuzz -DCOLLECTION_FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
cmake --build --preset fuzz
ctest --preset fuzz
