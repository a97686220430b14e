#!/usr/bin/env bash
# Directory-marker benchmark: what a listing costs with and without the
# marker that says a directory holds attribute records.
#
#   GLOBAL /Q tree   crvnos2 /C global /q rem over 500 directories and 50,000
#                    files, none marked (each level lists its subdirectories
#                    with hidden ones left out)  vs  find over the same tree
#   FOR unmarked     FOR over the 20,000 files of an unmarked directory,
#                    counting them (hidden and system files left out)  vs
#                    bash's loop over the same files
#   FOR marked       the same FOR over a marked directory of 20,000 files, a
#                    tenth of them with a record (every record is read)  vs
#                    bash's loop; with a second shell given, that shell's
#                    time for the same loop as well (a build from before a
#                    change, to see that the marked case lost nothing)
#
# One hyperfine run per comparison; the medians and their ratio are printed
# (below 1.00 the shell is faster). Before timing, the FOR loops' counts are
# checked against the number of visible files.
#
# Usage: bench/attrdir_bench.sh [path-to-crvnos2] [path-to-another-crvnos2]
#        (default: build/crvnos2 of this tree)
# Environment: BENCH_RUNS (default 5).
set -euo pipefail

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "attrdir_bench: build the shell first" >&2; exit 2; }
crvn=$(absolute "$crvn")
other=${2:-}
if [[ -n $other ]]; then
  [[ -x $other ]] || { echo "attrdir_bench: $other is not a program" >&2; exit 2; }
  other=$(absolute "$other")
fi
command -v hyperfine >/dev/null || { echo "attrdir_bench: hyperfine is not installed" >&2; exit 2; }
runs=${BENCH_RUNS:-5}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
# The tree as the TREE benchmark builds it; two flat directories of 20,000
# files, the second marked, with every tenth file hidden by its record.
python3 - <<'PY'
import os
for d in range(500):
    path = f"t/d{d // 50}/s{d}"
    os.makedirs(path, exist_ok=True)
    for f in range(100):
        open(f"{path}/f{f}.txt", "w").close()
for name in ("plain", "marked"):
    os.makedirs(name)
    for i in range(20000):
        open(f"{name}/f{i}.txt", "w").close()
os.setxattr("marked", "user.crvn.attrdir", b"")
for i in range(0, 20000, 10):
    os.setxattr(f"marked/f{i}.txt", "user.crvn.attrib", b"HA")
PY

for name in plain marked; do
  printf '@echo off\nset c=0\nfor %%f in (%s/*.txt) do set /a c=%%c+1\necho %%c\n' $name >$name.btm
done
cat >loop.sh <<'SH'
c=0
for f in "$1"/*.txt; do c=$((c+1)); done
echo $c
SH
check() {  # program script expected
  local got
  got=$("$1" /c "$2" | tail -1)
  [[ $got == "$3" ]] || { echo "attrdir_bench: $1 $2 counted $got files, not $3" >&2; exit 1; }
}
check "$crvn" plain.btm 20000
check "$crvn" marked.btm 18000
[[ -z $other ]] || check "$other" marked.btm 18000

# Medians of one hyperfine run holding the commands given, in their order.
medians() {
  hyperfine -N --warmup 1 --runs "$runs" --output=null --export-json "$tmp/result.json" \
    "$@" >/dev/null
  python3 - "$tmp/result.json" <<'PY'
import json, sys
print(" ".join(f"{r['median']:.3f}" for r in json.load(open(sys.argv[1]))["results"]))
PY
}
row() {  # name ours theirs
  printf '%-40s %10s %10s %8s\n' "$1" "$2" "$3" "$(python3 -c "print(f'{$2 / $3:.2f}')")"
}
printf '%-40s %10s %10s %8s\n' workload "crvnos2 s" "peer s" ratio
read -r ours theirs < <(cd t && medians "$crvn /c global /q rem" "find .")
row "GLOBAL /Q rem (unmarked)  vs  find" "$ours" "$theirs"
read -r ours theirs < <(medians "$crvn /c plain.btm" "bash loop.sh plain")
row "FOR, 20,000 unmarked  vs  bash" "$ours" "$theirs"
if [[ -n $other ]]; then
  read -r ours theirs before < <(medians "$crvn /c marked.btm" "bash loop.sh marked" \
    "$other /c marked.btm")
  row "FOR, 20,000 marked  vs  bash" "$ours" "$theirs"
  row "FOR, 20,000 marked  vs  the other shell" "$ours" "$before"
else
  read -r ours theirs < <(medians "$crvn /c marked.btm" "bash loop.sh marked")
  row "FOR, 20,000 marked  vs  bash" "$ours" "$theirs"
fi
