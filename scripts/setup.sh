#!/usr/bin/env bash
# Installs what the shell needs to build and test (Debian packages only) and
# builds it into build/. Safe to run again: packages already present are not
# fetched, and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build python3 python3-pyte
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-dev clang-format
  hyperfine dash tree
  qt6-base-dev libgl-dev libx11-dev libdbus-1-dev pkgconf xvfb xauth
  imagemagick poppler-utils xdotool
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

cmake --preset default >/dev/null
cmake --build --preset default
