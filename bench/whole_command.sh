#!/usr/bin/env bash
# Whole-command benchmark: time crvnos2 against dash and bash doing the same
# work, one hyperfine run per workload, and print median times and ratios.
#
# Usage: bench/whole_command.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
# Environment: BENCH_RUNS (default 300), BENCH_WARMUP (default 20),
#              BENCH_VERBOSE=1 to show hyperfine's own output.
set -euo pipefail

# The workload table: name, crvnos2 arguments, bash command, dash command.
# The crvnos2 column holds only the arguments; the script puts the shell's path
# in front. hyperfine splits each command into words as a POSIX shell would.
names=() crvn_args=() bash_cmds=() dash_cmds=()
workload() { names+=("$1"); crvn_args+=("$2"); bash_cmds+=("$3"); dash_cmds+=("$4"); }

workload "start+exit" "/C exit"       "bash -c exit"         "dash -c exit"
workload "echo line"  "/C echo hello" "bash -c 'echo hello'" "dash -c 'echo hello'"

crvn=${1:-$(dirname "$0")/../build/crvnos2}
runs=${BENCH_RUNS:-300}
warmup=${BENCH_WARMUP:-20}

die() { echo "whole_command: $*" >&2; exit 2; }
command -v hyperfine >/dev/null || die "hyperfine is not installed"
command -v python3 >/dev/null || die "python3 is not installed"
[[ -x $crvn ]] || die "$crvn is not an executable (build it first, or pass its path)"
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")

# Without an intermediate shell the numbers are not skewed by its start-up.
shell_opt=()
if hyperfine --help | grep -- "--shell=none" >/dev/null; then  # no -q: avoids SIGPIPE
  shell_opt=(-N)
else
  echo "note: this hyperfine cannot run commands without a shell; times include sh -c" >&2
fi

others=()
for s in dash bash; do
  if command -v "$s" >/dev/null; then others+=("$s"); else echo "note: $s not found, skipped" >&2; fi
done

style=none
[[ ${BENCH_VERBOSE:-0} == 1 ]] && style=basic

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-14s %12s %12s %12s %9s %9s\n' workload "crvnos2 ms" "dash ms" "bash ms" "vs dash" "vs bash"
status=0
for i in "${!names[@]}"; do
  name=${names[i]}
  cmds=(-n crvnos2 "$(printf '%q' "$crvn") ${crvn_args[i]}")
  for s in "${others[@]}"; do
    if [[ $s == dash ]]; then cmds+=(-n dash "${dash_cmds[i]}"); else cmds+=(-n bash "${bash_cmds[i]}"); fi
  done
  json=$tmp/result.json
  if ! hyperfine "${shell_opt[@]}" --style "$style" --warmup "$warmup" --runs "$runs" \
       --export-json "$json" "${cmds[@]}" >&2; then
    printf '%-14s  hyperfine failed (does every command exit with 0?)\n' "$name"
    status=1
    continue
  fi
  python3 - "$name" "$json" <<'EOF'
import json, sys
name, path = sys.argv[1], sys.argv[2]
median = {r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
ms = lambda s: f"{median[s]:.2f}" if s in median else "-"
ratio = lambda s: f"{median['crvnos2'] / median[s]:.2f}x" if s in median else "-"
print(f"{name:<14} {ms('crvnos2'):>12} {ms('dash'):>12} {ms('bash'):>12}"
      f" {ratio('dash'):>9} {ratio('bash'):>9}")
EOF
done
exit $status
