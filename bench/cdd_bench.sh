#!/usr/bin/env bash
# Directory index benchmark, hyperfine: CDD /S of a tree of 50,000
# directories against `find DIR -type d > index` (target: within 1.5 times),
# and a fuzzy CD look-up (FuzzyCD 3, one match) in an index of 200,000 lines
# (target: under 50 ms for the whole shell run), with the shell's start and
# end alone (`/c rem`) measured beside it.
#
# Usage: bench/cdd_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "cdd_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "cdd_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp/state HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
python3 - <<'PY'
import os
# 50,000 directories: 50 at the top, 20 below each, 49 below each of those.
count = 0
for a in range(50):
    for b in range(20):
        for c in range(49):
            os.makedirs(f"tree/a{a}/b{b}/c{c}")
count = 50 + 50 * 20 + 50 * 20 * 49
# An index of 200,000 lines with one directory named "needle-dir".
os.makedirs("big/x/needle-dir", exist_ok=True)
os.makedirs("state/crvnos2", exist_ok=True)
with open("state/crvnos2/hvstree.idx", "w") as out:
    for i in range(199_999):
        out.write(f"/srv/data/project{i % 997}/module{i // 997}/part{i}\n")
    out.write(os.path.abspath("big/x/needle-dir") + "\n")
print(f"{count} directories in tree, 200000 index lines")
PY

# CDD /S writes the index under a TreePath of its own, so that the look-up's
# index stays as it is.
mkdir -p "$tmp/built"
hyperfine -N --warmup 1 --runs 10 --output=null --export-json "$tmp/walk.json" \
  "$crvn //TreePath=$tmp/built /c cdd /s $tmp/tree" \
  "sh -c 'find $tmp/tree -type d > $tmp/find.idx'" >/dev/null
hyperfine -N --warmup 3 --runs 30 --output=null --export-json "$tmp/look.json" \
  "$crvn //FuzzyCD=3 /c cd eedle-d" "$crvn /c rem" >/dev/null
lines_crvn=$(wc -l < "$tmp/built/hvstree.idx")
lines_find=$(wc -l < "$tmp/find.idx")
python3 - "$tmp/walk.json" "$tmp/look.json" "$lines_crvn" "$lines_find" <<'PY'
import json, sys
crvn, find = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
look, start = (r["median"] for r in json.load(open(sys.argv[2]))["results"])
print(f"{'workload':44s} {'crvnos2 ms':>10s} {'peer ms':>10s} {'ratio':>7s}")
print(f"{'CDD /S of 50,000 dirs  vs  find -type d':44s} {crvn*1e3:10.1f} {find*1e3:10.1f} {crvn/find:7.2f}"
      f"   (lines: {sys.argv[3]} and {sys.argv[4]})")
print(f"{'fuzzy CD in 200,000 lines  vs  /c rem':44s} {look*1e3:10.1f} {start*1e3:10.1f} {look/start:7.2f}"
      f"   (look-up alone {max(look - start, 0)*1e3:.1f} ms)")
PY
