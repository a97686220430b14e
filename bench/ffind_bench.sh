#!/usr/bin/env bash
# FFIND benchmark: the text search of FFIND /S /T over a tree of 50
# directories, 5,000 files and 100 MB of text lines, against grep -r, one
# hyperfine run each, the output read through a pipe (GNU grep stops at
# its first match when its output is /dev/null):
#   - the files that hold a word (one file in fifty), FFIND /S /B /C /T
#     against grep -rlF, and without /C (case ignored) against grep -rliF;
#   - every line that holds it, FFIND /S /V /L /C /T against grep -rnF, and
#     every line that holds a frequent word (a third of the lines);
#   - a word that no file holds, so both read every byte.
# Target: within 1.5 times grep.
#
# Usage: bench/ffind_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "ffind_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "ffind_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
cd "$tmp"
python3 - <<'PY'
import os, random
random.seed(25)
words = ("the of and to in is that for it as with was on be by this are or from at "
         "which an have not but all were they one had their been has more some "
         "would what there when can who into will about other out if its so no "
         "void int return static const struct include define while else case").split()
for f in range(5000):
    d = f"t/d{f // 100}"
    os.makedirs(d, exist_ok=True)
    lines, size = [], 0
    while size < 20000:
        line = " ".join(random.choice(words) for _ in range(random.randint(4, 14)))
        lines.append(line)
        size += len(line) + 1
    if f % 50 == 7:
        lines.insert(random.randrange(len(lines)), "here is the needle_word we look for")
    with open(f"{d}/f{f}.txt", "w") as out:
        out.write("\n".join(lines) + "\n")
PY

compare() {  # name crvnos2-arguments grep-arguments
  hyperfine -N -i --warmup 1 --runs 1 --output=pipe --export-json "$tmp/result.json" \
    "$crvn /c $2" "grep $3" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
crvn, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{sys.argv[2]:44s} {crvn:10.3f} {peer:10.3f} {crvn / peer:8.2f}")
PY
}
printf '%-44s %10s %10s %8s\n' workload "crvnos2 s" "grep s" ratio
compare "FFIND /S /B /C /T  vs  grep -rlF" 'ffind /s /b /c /t"needle_word" t' "-rlF needle_word t"
compare "FFIND /S /B /T  vs  grep -rliF" 'ffind /s /b /t"needle_word" t' "-rliF needle_word t"
compare "FFIND /S /V /L /C /T  vs  grep -rnF" 'ffind /s /v /l /c /t"needle_word" t' \
  "-rnF needle_word t"
compare "FFIND /S /V /L /C /T, frequent  vs  grep -rnF" 'ffind /s /v /l /c /t"struct" t' \
  "-rnF struct t"
compare "FFIND /S /C /T, no match  vs  grep -rlF" 'ffind /s /b /c /t"absent_word" t' \
  "-rlF absent_word t"
