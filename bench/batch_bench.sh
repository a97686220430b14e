#!/usr/bin/env bash
# Batch file benchmark: a generated file of 100,000 simple lines (SET, and
# ECHO appended to a file) run as a .btm file (held in memory) and as a .cmd
# file (read from disk), against bash running the equivalent script; and a
# compressed .btm file (the format holds at most 65,535 characters, so it is
# a shorter file) against the same lines uncompressed. One hyperfine run each;
# prints lines per second and the ratios.
#
# Usage: bench/batch_bench.sh [build-dir]   (default: build of this tree)
set -euo pipefail

build=${1:-$(dirname "$0")/../build}
build=$(cd "$build" && pwd)
crvn=$build/crvnos2
pack=$build/btmpack
[[ -x $crvn && -x $pack ]] || { echo "batch_bench: build crvnos2 and btmpack first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "batch_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp
cd "$tmp"

python3 - <<'PY'
def crvn(count):
    lines = ["@echo off"]
    for i in range(count // 2):
        lines.append(f"set v{i % 100}=value {i}")
        lines.append(f"echo line {i} >> out.txt")
    return "\n".join(lines) + "\n"
def bash(count):
    lines = []
    for i in range(count // 2):
        lines.append(f'v{i % 100}="value {i}"')
        lines.append(f"echo line {i} >> out.txt")
    return "\n".join(lines) + "\n"
open("big.btm", "w").write(crvn(100000))
open("big.cmd", "w").write(crvn(100000))
open("big.sh", "w").write(bash(100000))
open("small.btm", "w").write(crvn(2000))
PY
"$pack" small.btm packed.btm >/dev/null

seconds() {  # name command...
  hyperfine -N --runs 1 --prepare "rm -f $tmp/out.txt" --export-json "$tmp/$1.json" \
    --output=null "$2" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
    "$tmp/$1.json"
}
bash_s=$(seconds bash "bash big.sh")
btm_s=$(seconds btm "$crvn /c big.btm")
cmd_s=$(seconds cmd "$crvn /c big.cmd")
small_s=$(seconds small "$crvn /c small.btm")
packed_s=$(seconds packed "$crvn /c packed.btm")
python3 - "$bash_s" "$btm_s" "$cmd_s" "$small_s" "$packed_s" <<'PY'
import sys
bash, btm, cmd, small, packed = map(float, sys.argv[1:])
print(f"{'workload':34s} {'seconds':>8s} {'lines/s':>10s} {'vs bash':>8s}")
for name, secs, lines in (("bash, 100,000 lines", bash, 100000),
                          ("crvnos2 .btm, 100,000 lines", btm, 100000),
                          ("crvnos2 .cmd, 100,000 lines", cmd, 100000)):
    print(f"{name:34s} {secs:8.3f} {lines / secs:10.0f} {secs / bash:8.2f}")
for name, secs in (("crvnos2 .btm, 2,000 lines", small), ("crvnos2 packed .btm, 2,000 lines", packed)):
    print(f"{name:34s} {secs:8.3f} {2000 / secs:10.0f} {'':>8s}")
PY
