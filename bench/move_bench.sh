#!/usr/bin/env bash
# MOVE benchmark, one hyperfine run set each, LC_ALL=C.UTF-8: MOVE of one
# 200 MiB file from one file system to another (a copy and the removal of the
# source) against `mv`, and within one file system (a rename) against `mv`.
# The file is put back before every run (not timed).
#
# The second file system is /dev/shm unless MOVE_BENCH_OTHER names a
# directory on another one; the first is the directory of mktemp (/tmp).
#
# Usage: bench/move_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "move_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "move_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
other=$(mktemp -d -p "${MOVE_BENCH_OTHER:-/dev/shm}")
trap 'rm -rf "$tmp" "$other"' EXIT
if [[ $(stat -c %d "$tmp") == $(stat -c %d "$other") ]]; then
  echo "move_bench: $tmp and $other are on one file system; set MOVE_BENCH_OTHER" >&2
  exit 2
fi
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
mkdir "$tmp/from" "$tmp/near"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$tmp/master.bin"

compare() {  # name target-directory
  local put_back="bash -c 'rm -f $2/big.bin && cp $tmp/master.bin $tmp/from/big.bin'"
  hyperfine -N --warmup 1 --runs 5 --prepare "$put_back" --output=null \
    --export-json "$tmp/result.json" \
    "$crvn /c move /q $tmp/from/big.bin $2" "mv $tmp/from/big.bin $2" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
crvn, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]:40s} {crvn:10.3f} {peer:10.3f} {crvn / peer:8.2f}")
PY
}
printf '%-40s %10s %10s %8s\n' workload "crvnos2 s" "mv s" ratio
compare "MOVE 200 MiB across file systems" "$other"
compare "MOVE 200 MiB within one file system" "$tmp/near"
