#!/usr/bin/env bash
# Installs what the builds and tests need on Debian, when it is missing.
set -euo pipefail

packages=(cmake ninja-build g++ git libgtest-dev googletest libbenchmark-dev valgrind
          clang-format g++-mingw-w64-x86-64-posix wine64 clang-16 libclang-rt-16-dev python3-yaml python3-jsonschema
          osslsigncode openssl locales wixl msitools faketime python3-rfc3987)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
