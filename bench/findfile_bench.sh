#!/usr/bin/env bash
# File-selection benchmark: FindFile against find(1) on the same trees, one
# hyperfine run per workload, printing median times and the ratios (of the
# wall-clock medians and of the processor time).
#
#   flat pattern   findfile_driver list over 100,000 files in one directory
#                  vs  find DIR -maxdepth 1 -name PATTERN
#   tree walk      findfile_driver walk over a tree of 50,000 files
#                  vs  find DIR
#   GLOBAL tree    crvnos2 /C global /q rem in that tree (every directory
#                  entered, the command run in each)  vs  find DIR
#
# Before timing, the driver's output is compared with find's (sorted), so a
# fast wrong answer cannot pass.
#
# Usage: bench/findfile_bench.sh [build-directory]   (default: build of this tree)
# Environment: BENCH_RUNS (default 20), BENCH_WARMUP (default 3),
#              BENCH_VERBOSE=1 to show hyperfine's own output.
set -euo pipefail

build=${1:-$(dirname "$0")/../build}
runs=${BENCH_RUNS:-20}
warmup=${BENCH_WARMUP:-3}

die() { echo "findfile_bench: $*" >&2; exit 2; }
command -v hyperfine >/dev/null || die "hyperfine is not installed"
command -v python3 >/dev/null || die "python3 is not installed"
build=$(cd "$build" && pwd)
driver=$build/bench/findfile_driver
crvn=$build/crvnos2
[[ -x $driver ]] || die "$driver is not built (cmake --build $build --target findfile_driver)"
[[ -x $crvn ]] || die "$crvn is not built"

shell_opt=()
if hyperfine --help | grep -- "--shell=none" >/dev/null; then
  shell_opt=(-N)
else
  echo "note: this hyperfine cannot run commands without a shell; times include sh -c" >&2
fi
style=none
[[ ${BENCH_VERBOSE:-0} == 1 ]] && style=basic

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
flat=$tmp/flat
tree=$tmp/tree
pattern='*1.c'

# 100,000 files in one directory, five extensions; 50 x 10 directories of 100
# files each for the tree.
python3 - "$flat" "$tree" <<'EOF'
import os, sys
flat, tree = sys.argv[1], sys.argv[2]
extensions = ["txt", "c", "h", "log", "dat"]
os.makedirs(flat)
for i in range(100000):
    open(os.path.join(flat, "file%06d.%s" % (i, extensions[i % 5])), "w").close()
for top in range(50):
    for sub in range(10):
        d = os.path.join(tree, "d%02d" % top, "s%d" % sub)
        os.makedirs(d)
        for i in range(100):
            open(os.path.join(d, "f%03d.%s" % (i, extensions[i % 5])), "w").close()
EOF

same() {  # name, command..., -- find command...
  local name=$1; shift
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  if ! diff <("${ours[@]}" | sort) <("${theirs[@]}" | sort) >/dev/null; then
    die "$name: FindFile and find list different files"
  fi
}
same "flat pattern" "$driver" list "$flat" "$pattern" -- find "$flat" -maxdepth 1 -name "$pattern"
same "tree walk" "$driver" walk "$tree" -- find "$tree"

json=$tmp/result.json
# Wall-clock medians, and the processor time (user + system, means) that a
# busy machine disturbs less.
printf '%-14s %12s %12s %9s %10s\n' workload "FindFile ms" "find ms" ratio "cpu ratio"
measure() {  # name, our command, find command
  local name=$1
  (cd "$tree" && hyperfine "${shell_opt[@]}" --style "$style" --warmup "$warmup" --runs "$runs" \
     --export-json "$json" -n ours "$2" -n find "$3" >&2) ||
    { printf '%-14s  hyperfine failed\n' "$name"; return 1; }
  python3 - "$name" "$json" <<'EOF'
import json, sys
name, path = sys.argv[1], sys.argv[2]
results = {r["command"]: r for r in json.load(open(path))["results"]}
median = {c: r["median"] * 1000 for c, r in results.items()}
cpu = {c: r["user"] + r["system"] for c, r in results.items()}
print(f"{name:<14} {median['ours']:>12.2f} {median['find']:>12.2f} "
      f"{median['ours'] / median['find']:>8.2f}x {cpu['ours'] / cpu['find']:>9.2f}x")
EOF
}
status=0
measure "flat pattern" "$driver list $flat '$pattern'" "find $flat -maxdepth 1 -name '$pattern'" || status=1
measure "tree walk" "$driver walk $tree" "find $tree" || status=1
measure "GLOBAL tree" "$crvn /C global /q rem" "find $tree" || status=1
exit $status
