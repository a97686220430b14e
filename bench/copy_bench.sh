#!/usr/bin/env bash
# COPY and DEL benchmark, one hyperfine run each on one file system (the
# temporary directory): COPY of one 200 MiB file against `cp`, COPY /S of a
# tree of 3,000 small files in 30 directories against `cp -r`, and, when DEL
# is built, DEL /S /X /Y of that tree against `rm -r`. Every run starts from
# the same state (hyperfine's --prepare removes the previous copy).
#
# Usage: bench/copy_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "copy_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "copy_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
head -c $((200 * 1024 * 1024)) /dev/urandom > big.bin
python3 - <<'PY'
import os
for d in range(30):
    os.makedirs(f"tree/d{d}", exist_ok=True)
    for f in range(100):
        with open(f"tree/d{d}/f{f}.txt", "w") as out:
            out.write("x" * (f * 37 % 4000))
PY

compare() {  # name prepare crvnos2-arguments peer-command
  hyperfine -N --warmup 1 --runs 10 --output=null --prepare "$2" --export-json "$tmp/result.json" \
    "$crvn /c $3" "$4" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
crvn, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]:36s} {crvn:10.3f} {peer:10.3f} {crvn / peer:8.2f}")
PY
}
printf '%-36s %10s %10s %8s\n' workload "crvnos2 s" "peer s" ratio
compare "COPY big.bin  vs  cp" "rm -f copy.bin" "copy /q big.bin copy.bin" "cp big.bin copy.bin"
compare "COPY /S tree  vs  cp -r" "rm -rf copy" "copy /s /q tree copy" "cp -r tree copy"
if "$crvn" /c "del /?" >/dev/null 2>&1 && ! "$crvn" /c "del /?" 2>&1 | grep -q "not available"; then
  compare "DEL /S /X /Y  vs  rm -r" "cp -r tree gone" "del /s /x /y /q gone" "rm -r gone"
fi
