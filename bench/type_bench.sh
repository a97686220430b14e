#!/usr/bin/env bash
# TYPE benchmark: TYPE of a 200 MB text file to /dev/null against cat, one
# hyperfine run each (the target: within 1.2 times cat).
#
# Usage: bench/type_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "type_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "type_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
python3 - <<'PY'
line = b"The quick brown fox jumps over the lazy dog 0123456789\n"
with open("big.txt", "wb") as f:
    f.write(line * (200 * 1024 * 1024 // len(line)))
PY

hyperfine -N --warmup 2 --runs 10 --output=null --export-json "$tmp/type.json" \
  "cat big.txt" "$crvn /c type big.txt" >/dev/null
python3 - "$tmp/type.json" <<'PY'
import json, sys
cat, typ = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{'workload':28s} {'crvnos2 s':>10s} {'cat s':>10s} {'ratio':>8s}")
print(f"{'TYPE 200 MB > /dev/null':28s} {typ:10.3f} {cat:10.3f} {typ / cat:8.2f}")
PY
