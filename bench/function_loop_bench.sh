#!/usr/bin/env bash
# Variable functions in a loop: a DO loop of 100,000 passes that calls three
# string functions (@LEN, @SUBSTR, @WORD) each pass, against bash doing the
# same with its parameter expansion (${#s}, ${s:4:5}, and the third word
# cut out with ${s#* } and ${t%% *}), in one run of this script. The
# machines we run on are noisy: the two take turns, three runs each in each
# of five rounds, and the medians of the fifteen runs are compared.
#
# Usage: bench/function_loop_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "function_loop_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "function_loop_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp
cd "$tmp"

cat >functions.btm <<'BTM'
@echo off
set s=the quick brown fox
do i = 1 to 100000
  set r=%@len[%s] %@substr[%s,4,5] %@word[2,%s]
enddo
echo %r
BTM
cat >functions.sh <<'SH'
s="the quick brown fox"
for ((i=1;i<=100000;i++)); do
  t=${s#* }; t=${t#* }
  r="${#s} ${s:4:5} ${t%% *}"
done
echo "$r"
SH

[[ $("$crvn" /c functions.btm) == $(bash functions.sh) ]] ||
  { echo "function_loop_bench: the loops give different results" >&2; exit 1; }
for round in 1 2 3 4 5; do
  hyperfine -N --warmup 1 --runs 3 --export-json "$tmp/c$round.json" --output=null \
    "$crvn /c functions.btm" >/dev/null 2>&1
  hyperfine -N --warmup 1 --runs 3 --export-json "$tmp/b$round.json" --output=null \
    "bash functions.sh" >/dev/null 2>&1
done
python3 - "$tmp" <<'PY'
import glob, json, statistics, sys
tmp = sys.argv[1]
def times(side):
    return [t for f in glob.glob(f"{tmp}/{side}*.json")
            for t in json.load(open(f))["results"][0]["times"]]
c, b = statistics.median(times("c")), statistics.median(times("b"))
print(f"{'loop':36s} {'crvnos2 s':>10s} {'bash s':>10s} {'ratio':>8s}")
print(f"{'three functions x 100,000':36s} {c:10.3f} {b:10.3f} {c/b:8.2f}")
PY
