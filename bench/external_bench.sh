#!/usr/bin/env bash
# External command benchmark: a batch file that runs /bin/true 2,000 times in
# a DO loop against bash and dash running the same loop, and the same loop
# with the program found along PATH (`true` with the PATH search; bash and
# dash are told to run /usr/bin/true, since their own `true` is built in).
# One hyperfine run holds each row's three shells (the target: crvnos2 no
# slower than bash).
#
# Usage: bench/external_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "external_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "external_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp LC_ALL=C.UTF-8
export PATH=/usr/local/bin:/usr/bin:/bin
cd "$tmp"
printf 'do i = 1 to 2000\n  /bin/true\nenddo\n' > absolute.btm
printf 'do i = 1 to 2000\n  true\nenddo\n' > searched.btm
printf 'i=0; while [ $i -lt 2000 ]; do /bin/true; i=$((i+1)); done\n' > absolute.sh
printf 'i=0; while [ $i -lt 2000 ]; do /usr/bin/true; i=$((i+1)); done\n' > searched.sh

compare() {  # name crvnos2-script shell-script
  local peers=("$crvn $2" "bash $3")
  command -v dash >/dev/null && peers+=("dash $3")
  hyperfine -N --warmup 1 --runs 8 --export-json "$tmp/result.json" "${peers[@]}" >/dev/null
  python3 - "$tmp/result.json" "$1" <<'PY'
import json, sys
medians = [r["median"] for r in json.load(open(sys.argv[1]))["results"]]
crvn, bash = medians[0], medians[1]
dash = medians[2] if len(medians) > 2 else float("nan")
print(f"{sys.argv[2]:34s} {crvn:8.3f} {bash:8.3f} {dash:8.3f} {crvn / bash:8.2f} {crvn / dash:8.2f}")
PY
}
printf '%-34s %8s %8s %8s %8s %8s\n' workload "crvnos2" bash dash "/bash" "/dash"
compare "2,000 x /bin/true in a loop" absolute.btm absolute.sh
compare "2,000 x true found along PATH" searched.btm searched.sh
