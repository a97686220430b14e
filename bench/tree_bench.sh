#!/usr/bin/env bash
# TREE benchmark: TREE /F over a tree of 500 directories and 50,000 files
# against the tree program, output to /dev/null, one hyperfine run each: with
# /H against `tree -a` (every entry, no attribute records read) and without
# it against `tree` (hidden entries left out; the shell reads the attribute
# record of each entry). Install the tree package first.
#
# Usage: bench/tree_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "tree_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "tree_bench: hyperfine is not installed" >&2; exit 2; }
command -v tree >/dev/null || { echo "tree_bench: apt-get install tree first" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
python3 - <<'PY'
import os
for d in range(500):
    path = f"t/d{d // 50}/s{d}"
    os.makedirs(path, exist_ok=True)
    for f in range(100):
        open(f"{path}/f{f}.txt", "w").close()
PY

compare() {  # name crvnos2-arguments tree-arguments
  hyperfine -N --warmup 1 --runs 5 --output=null --export-json "$tmp/result.json" \
    "$crvn /c $2" "tree $3" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
crvn, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]:32s} {crvn:10.3f} {peer:10.3f} {crvn / peer:8.2f}")
PY
}
printf '%-32s %10s %10s %8s\n' workload "crvnos2 s" "tree s" ratio
compare "TREE /F /H t  vs  tree -a t" "tree /f /h t" "-a t"
compare "TREE /F t  vs  tree t" "tree /f t" "t"
