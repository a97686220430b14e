#!/usr/bin/env bash
# Loop benchmark: the three loops batch files spend their time in, each
# against bash doing the same work, in one run of this script:
#   a DO loop of 100,000 passes that raises a counter with SET /A and tests
#   it with IF; a FOR /L loop over 100,000 values adding them up; FOR over
#   the 20,000 files of a directory counting them, as written (hidden and
#   system files left out), with /A: (every file, no attribute record read)
#   and with a body that does nothing (what the records and the listing cost
#   on their own). The machines we run on are noisy: see compare() for how
#   the figures are taken.
#
# Usage: bench/loop_bench.sh [path-to-crvnos2]   (default: build/crvnos2 of this tree)
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "loop_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
command -v hyperfine >/dev/null || { echo "loop_bench: hyperfine is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp
cd "$tmp"
mkdir many
(cd many && python3 -c 'for i in range(20000): open(f"f{i}.txt", "w").close()')

cat >doloop.btm <<'BTM'
@echo off
set n=0
do i = 1 to 100000
  set /a n=%n+1
  if %n == 50000 echo half
enddo
echo %n
BTM
cat >doloop.sh <<'SH'
n=0
for ((i=1;i<=100000;i++)); do
  n=$((n+1))
  if [ "$n" = 50000 ]; then echo half; fi
done
echo $n
SH
cat >forloop.btm <<'BTM'
@echo off
set n=0
for /l %i in (1,1,100000) do set /a n=%n+%i
echo %n
BTM
cat >forloop.sh <<'SH'
n=0
for ((i=1;i<=100000;i++)); do n=$((n+i)); done
echo $n
SH
cat >forfiles.btm <<'BTM'
@echo off
set c=0
for %f in (many/*.txt) do set /a c=%c+1
echo %c
BTM
# The same loop with /A: (every file, whatever its attributes): no attribute
# record is read, which shows what the records cost.
sed 's|for %f|for /a: %f|' forfiles.btm >forfilesall.btm
# The records alone: the same FOR with a body that does nothing, against the
# whole bash loop (its count line is printed so that the results compare).
printf '@echo off\nfor %%f in (many/*.txt) do rem\necho 20000\n' >forfilesrem.btm
cat >forfiles.sh <<'SH'
c=0
for f in many/*; do c=$((c+1)); done
echo $c
SH

# The two commands take turns, three runs each in each of five rounds, so
# that a burst of load on the machine falls on both; the medians of the
# fifteen runs are compared.
compare() {  # name crvnos2-command bash-command
  for round in 1 2 3 4 5; do
    hyperfine -N --warmup 1 --runs 3 --export-json "$tmp/$1.c$round.json" --output=null "$2" >/dev/null 2>&1
    hyperfine -N --warmup 1 --runs 3 --export-json "$tmp/$1.b$round.json" --output=null "$3" >/dev/null 2>&1
  done
  python3 - "$tmp" "$1" <<'PY'
import glob, json, statistics, sys
tmp, name = sys.argv[1], sys.argv[2]
def times(side):
    return [t for f in glob.glob(f"{tmp}/{name}.{side}*.json")
            for t in json.load(open(f))["results"][0]["times"]]
c, b = statistics.median(times("c")), statistics.median(times("b"))
print(f"{name:36s} {c:10.3f} {b:10.3f} {c/b:8.2f}")
PY
}
printf '%-36s %10s %10s %8s\n' loop "crvnos2 s" "bash s" ratio
for name in doloop forloop forfiles forfilesall forfilesrem; do
  script=${name%all}
  script=${script%rem}.sh
  [[ $("$crvn" /c $name.btm | tail -1) == $(bash $script | tail -1) ]] ||
    { echo "loop_bench: $name gives another result than bash" >&2; exit 1; }
  compare "$name" "$crvn /c $name.btm" "bash $script"
done
