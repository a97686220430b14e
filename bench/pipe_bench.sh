#!/usr/bin/env bash
# Pipe benchmark: 1,000 pipes whose right side is an internal command (each
# starts a child shell) in one batch file, against bash running `echo x | cat`
# 1,000 times in one script; and 1,000 pipes into a program (started directly)
# against the same bash script. One hyperfine run each.
#
# Usage: bench/pipe_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "pipe_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "pipe_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp
{ echo '@echo off'; for i in $(seq 1000); do echo 'echo x | echo y'; done; } >"$tmp/internal.btm"
{ echo '@echo off'; for i in $(seq 1000); do echo 'echo x | cat'; done; } >"$tmp/program.btm"
for i in $(seq 1000); do echo 'echo x | cat'; done >"$tmp/pipes.sh"

median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
measure() {  # name command
  hyperfine -N --runs 1 --export-json "$tmp/$1.json" --output=null "$2" >/dev/null
  median "$tmp/$1.json"
}
bash_s=$(measure bash "bash $tmp/pipes.sh")
internal_s=$(measure internal "$crvn /c $tmp/internal.btm")
program_s=$(measure program "$crvn /c $tmp/program.btm")
python3 - "$bash_s" "$internal_s" "$program_s" <<'PY'
import sys
bash, internal, program = map(float, sys.argv[1:])
print(f"{'1,000 pipes':32s} {'seconds':>8s} {'vs bash':>8s}")
print(f"{'bash: echo x | cat':32s} {bash:8.3f} {1:8.2f}")
print(f"{'crvnos2: echo x | echo y':32s} {internal:8.3f} {internal / bash:8.2f}")
print(f"{'crvnos2: echo x | cat':32s} {program:8.3f} {program / bash:8.2f}")
PY
