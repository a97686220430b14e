#!/usr/bin/env bash
# DIR benchmark, output to /dev/null, one hyperfine run each, LC_ALL=C.UTF-8:
# DIR of one directory of 20,000 files against `ls -l`, DIR /S of a tree of
# 500 directories and 50,000 files against `ls -lR`, and DIR /B against
# `ls -1` (names only: no status read at all).
#
# Usage: bench/dir_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "dir_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "dir_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
python3 - <<'PY'
import os
os.makedirs("flat")
for f in range(20000):
    with open(f"flat/file{f}.txt", "w") as out:
        out.write("x" * (f % 5000))
for d in range(500):
    path = f"t/d{d // 50}/s{d}"
    os.makedirs(path, exist_ok=True)
    for f in range(100):
        open(f"{path}/f{f}.txt", "w").close()
PY

compare() {  # name crvnos2-arguments peer-command
  hyperfine -N --warmup 2 --runs 10 --output=null --export-json "$tmp/result.json" \
    "$crvn /c $2" "$3" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
crvn, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]:32s} {crvn:10.3f} {peer:10.3f} {crvn / peer:8.2f}")
PY
}
printf '%-32s %10s %10s %8s\n' workload "crvnos2 s" "peer s" ratio
compare "DIR flat  vs  ls -l flat" "dir flat" "ls -l flat"
compare "DIR /S t  vs  ls -lR t" "dir /s t" "ls -lR t"
compare "DIR /B flat  vs  ls -1 flat" "dir /b flat" "ls -1 flat"
