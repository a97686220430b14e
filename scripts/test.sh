#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test: a short run of
# each fuzz target, then the unit, script and interactive tests through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The fuzz targets are built with clang and run briefly so they never rot.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  echo "fuzzing $(basename "$target")"
  if ! "$target" -runs=20000 -max_len=2100 -seed=1 -close_fd_mask=3 </dev/null >/dev/null 2>&1; then
    "$target" -runs=20000 -max_len=2100 -seed=1 -close_fd_mask=3 </dev/null 2>&1 | tail -40
    echo "fuzz target $(basename "$target") failed"
    exit 1
  fi
done

ctest --preset default --parallel "$(nproc)" </dev/null
