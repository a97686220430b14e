#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test: the unit tests
# and the script tests through ctest, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
ctest --preset default --parallel "$(nproc)" </dev/null

# The fuzz targets are built with clang and run briefly so they never rot.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  echo "fuzzing $(basename "$target")"
  "$target" -runs=20000 -max_len=512 -seed=1 </dev/null >/dev/null 2>&1 ||
    { echo "fuzz target $(basename "$target") failed"; "$target" -runs=20000 -max_len=512 -seed=1 </dev/null; exit 1; }
done
