#!/usr/bin/env bash
# Every whole-command benchmark against its peers, in one go, as a Markdown
# report: for each piece of work the shell's median, each peer's median, the
# ratio to the peer the target names, the target and whether it holds; then
# the key figures of the micro-benchmarks. Each row is one hyperfine run that
# holds the shell and all its peers (the machines are noisy: only ratios
# from one run count). A peer that is not installed is left out with a line
# saying so; nothing is installed. About five minutes on a two-core machine.
#
# Usage: bench/report.sh [path-to-build-or-crvnos2] [report.md]
#        (default: build/ of this tree; the report also goes to stdout)
# Environment: REPORT_ONLY=PATTERN runs only the rows whose work matches.
set -euo pipefail

# The rows, one line each: add a row for every new target.
#   row WORK TARGET RUNS CRVNOS2-ARGUMENTS PEER=COMMAND...
# TARGET is "PEER RATIO" (the shell's median within RATIO times the peer's),
# "ms N" (the shell's median under N ms), or "-" (no target set). RUNS is
# hyperfine's count, with ",pipe" when the output must go to a pipe (GNU grep
# stops at its first match when its output is /dev/null). Commands run in the
# fixture directory without a shell (-N): a peer that needs a redirection is
# written as sh -c '...'. The issue that set each target is named after it.
rows() {
  row "start and exit" "dash 1.1" 300 "/C exit" "dash=dash -c exit" "bash=bash -c exit"  # 27
  row "one pipe, internal right side" "bash 1.0" 200 '/C "echo x | echo y"' \
    "bash=bash -c 'echo x | cat'"  # 27
  row "1,000 pipes in a batch file" "-" 3 "/c pipes.btm" "bash=bash pipes.sh"
  row "100,000 batch lines" "-" 3 "/c lines.btm" "bash=bash lines.sh"
  row "DO loop, 100,000 passes" "bash 1.0" 3 "/c doloop.btm" "bash=bash doloop.sh"
  row "FOR /L, 100,000 values" "bash 1.0" 3 "/c forloop.btm" "bash=bash forloop.sh"
  row "FOR over 20,000 unmarked files" "bash 0.8" 5 "/c forfiles.btm" "bash=bash forfiles.sh"  # 19
  row "three functions x 100,000" "bash 1.0" 3 "/c functions.btm" "bash=bash functions.sh"  # 24
  row "2,000 x /bin/true in a loop" "bash 1.0" 3 "/c external.btm" "bash=bash external.sh" \
    "dash=dash external.sh"  # 22
  row "DIR of 20,000 files" "ls 1.0" 10 "/c dir flat" "ls=ls -l flat"  # 19
  row "DIR /S of 50,000 files" "ls 1.0" 5 "/c dir /s t" "ls=ls -lR t"  # 19
  row "DIR /B of 20,000 files" "ls 1.0" 10 "/c dir /b flat" "ls=ls -1 flat"  # 19
  row "TREE /F of 50,000 files" "tree 1.0" 5 "/c tree /f t" "tree=tree t"  # 19
  row "TYPE of 200 MB" "cat 1.2" 10 "/c type big.txt" "cat=cat big.txt"  # 19
  row "GLOBAL /Q over 500 directories" "find 1.2" 10 '/c "cd t & global /q rem"' "find=find t"  # 19
  row "COPY of 200 MB" "cp 1.0" "5,prepare=rm -f copy.txt" "/c copy /q big.txt copy.txt" \
    "cp=cp big.txt copy.txt"  # 20
  row "COPY /S of 3,000 files" "cp 1.0" "10,prepare=rm -rf copy" "/c copy /s /q ctree copy" \
    "cp=cp -r ctree copy"  # 20
  row "DEL /S /X /Y of 3,000 files" "rm 1.0" "10,prepare=sh -c 'rm -rf gone; cp -r ctree gone'" \
    "/c del /s /x /y /q gone" "rm=rm -r gone"  # 20
  row "MD beside a tree index of 200,000 lines" "ms 20" "20,prepare=rm -rf newdir" \
    "/c md newdir" "mkdir=mkdir newdir"  # 21
  row "CDD /S of 50,000 directories" "find 1.5" 5 "//TreePath=$tmp/built /c cdd /s dirs" \
    "find=sh -c 'find dirs -type d > find.idx'"  # 21
  row "fuzzy CD in 200,000 index lines" "ms 50" 20 "//FuzzyCD=3 /c cd eedle-d"  # 21
  row "FFIND /S /B /C /T, files with a word" "grep 1.5" "3,pipe" \
    '/c ffind /s /b /c /t"needle_word" corpus' "grep=grep -rlF needle_word corpus"  # 25
  row "FFIND /S /V /L /C /T, lines with a word" "grep 1.5" "3,pipe" \
    '/c ffind /s /v /l /c /t"needle_word" corpus' "grep=grep -rnF needle_word corpus"  # 25
}

# The window's rows, under a private virtual X server (left out without
# Xvfb): 20 MB of lines shown by the window, its tool bar and status bar
# on, against a terminal emulator showing them, and the start-up to a
# shown window. The emulators' own start-up is in their figures as the
# shell's is in its (bench/window_bench.sh takes it off).
window_rows() {
  local works="window: cat of 20 MB, tool bar and status bar shown; window: start-up"
  [[ -z ${REPORT_ONLY:-} || $works == *${REPORT_ONLY}* ]] || return 0
  if ! command -v Xvfb >/dev/null; then
    echo "- window: Xvfb is not installed, left out" >>"$notes"
    return
  fi
  local n display=""
  for n in $(seq 60 99); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { display=:$n; break; }
  done
  [[ -n $display ]] || { echo "- window: no free display, left out" >>"$notes"; return; }
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for n in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
  python3 - <<'PY'
line = "".join(chr(0x61 + i % 26) for i in range(70))
with open("text20.txt", "w") as f:
    size = i = 0
    while size < 20 * 1024 * 1024:
        text = f"line {i} {line}\n"
        f.write(text)
        size += len(text)
        i += 1
PY
  mkdir -p "$XDG_CONFIG_HOME/crvnos2"
  printf '[Buttons]\r\nB1=1,Dir,dir /w\r\nB2=0,Ver,ver\r\nB4=2,Cls,cls\r\n' \
    >"$XDG_CONFIG_HOME/crvnos2/crvnos2.ini"
  DISPLAY=$display row "window: cat of 20 MB, tool bar and status bar shown" "xterm 0.25" 3 \
    "//Window=Yes /c cat text20.txt" "xterm=xterm -e cat text20.txt" \
    "konsole=konsole -e cat text20.txt"  # 26
  DISPLAY=$display row "window: start-up to a shown window" "konsole 1.0" 10 "//Window=Yes /c rem" \
    "xterm=xterm -e true" "konsole=konsole -e true"  # 26
  rm -f "$XDG_CONFIG_HOME/crvnos2/crvnos2.ini" text20.txt
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
}

# The micro-benchmarks, one line each: program and what it measures.
micros() {
  micro screen_bench "the screen's write path"
  micro eval_bench "the evaluator"
  micro expand_bench "variable expansion"
  micro function_bench "the variable functions"
}

die() { echo "report: $*" >&2; exit 2; }
command -v hyperfine >/dev/null || die "hyperfine is not installed (scripts/setup.sh installs it)"
command -v python3 >/dev/null || die "python3 is not installed"

given=${1:-$(dirname "$0")/../build}
[[ -d $given ]] && given=$given/crvnos2
[[ -x $given ]] || die "$given is not an executable (build it first, or pass its path)"
crvn=$(cd "$(dirname "$given")" && pwd)/$(basename "$given")
build=$(dirname "$crvn")
out=${2:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config XDG_STATE_HOME=$tmp/state
export HOME=$tmp LC_ALL=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin
mkdir -m 700 "$tmp/run"
mkdir -p "$tmp/config" "$tmp/state/crvnos2" "$tmp/built" "$tmp/work"
cd "$tmp/work"

echo "report: making the fixtures" >&2
python3 - "$tmp" <<'PY'
import os, random, sys
tmp = sys.argv[1]
random.seed(27)
os.makedirs("flat")
for f in range(20000):
    with open(f"flat/file{f}.txt", "w") as out:
        out.write("x" * (f % 5000))
for d in range(500):
    path = f"t/d{d // 50}/s{d}"
    os.makedirs(path)
    for f in range(100):
        open(f"{path}/f{f}.txt", "w").close()
for d in range(30):
    os.makedirs(f"ctree/d{d}")
    for f in range(100):
        with open(f"ctree/d{d}/f{f}.txt", "w") as out:
            out.write("x" * (f * 37 % 4000))
for a in range(50):
    for b in range(20):
        for c in range(49):
            os.makedirs(f"dirs/a{a}/b{b}/c{c}")
os.makedirs("big/x/needle-dir")
with open(f"{tmp}/state/crvnos2/hvstree.idx", "w") as out:
    for i in range(199_999):
        out.write(f"/srv/data/project{i % 997}/module{i // 997}/part{i}\n")
    out.write(os.path.abspath("big/x/needle-dir") + "\n")
words = ("the of and to in is that for it as with was on be by this are or from at which an "
         "have not but all were they one had their been has more some would what there when "
         "can who into will about other out if its so no void int return static const struct "
         "include define while else case").split()
pool = [" ".join(random.choice(words) for _ in range(random.randint(4, 14))) for _ in range(4000)]
block = "\n".join(pool) + "\n"
with open("big.txt", "w") as out:
    for _ in range(200_000_000 // len(block) + 1):
        out.write(block)
for f in range(5000):
    os.makedirs(f"corpus/d{f // 100}", exist_ok=True)
    lines = random.sample(pool, 250)
    if f % 50 == 7:
        lines.insert(random.randrange(len(lines)), "here is the needle_word we look for")
    with open(f"corpus/d{f // 100}/f{f}.txt", "w") as out:
        out.write("\n".join(lines) + "\n")
PY
{ echo '@echo off'; for i in $(seq 1000); do echo 'echo x | echo y'; done; } >pipes.btm
for i in $(seq 1000); do echo 'echo x | cat'; done >pipes.sh
{ echo '@echo off'; echo 'do i = 1 to 50000'; echo '  set v=%i'; echo '  echo %i>>lines.out';
  echo 'enddo'; } >lines.btm
printf 'for ((i=1;i<=50000;i++)); do\n  v=$i\n  echo $i >>lines.out\ndone\n' >lines.sh
printf '@echo off\nset n=0\ndo i = 1 to 100000\n  set /a n=%%n+1\n  if %%n == 50000 echo half\nenddo\necho %%n\n' >doloop.btm
printf 'n=0\nfor ((i=1;i<=100000;i++)); do\n  n=$((n+1))\n  if [ "$n" = 50000 ]; then echo half; fi\ndone\necho $n\n' >doloop.sh
printf '@echo off\nset n=0\nfor /l %%i in (1,1,100000) do set /a n=%%n+%%i\necho %%n\n' >forloop.btm
printf 'n=0\nfor ((i=1;i<=100000;i++)); do n=$((n+i)); done\necho $n\n' >forloop.sh
printf '@echo off\nset c=0\nfor %%f in (flat/*.txt) do set /a c=%%c+1\necho %%c\n' >forfiles.btm
printf 'c=0\nfor f in flat/*; do c=$((c+1)); done\necho $c\n' >forfiles.sh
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
printf 'do i = 1 to 2000\n  /bin/true\nenddo\n' >external.btm
printf 'i=0; while [ $i -lt 2000 ]; do /bin/true; i=$((i+1)); done\n' >external.sh

results=$tmp/rows.md
notes=$tmp/notes.md
: >"$results"
: >"$notes"

row() {  # work target runs crvnos2-arguments peer=command...
  local work=$1 target=$2 runs=$3 args=$4
  shift 4
  if [[ -n ${REPORT_ONLY:-} && $work != *${REPORT_ONLY}* ]]; then return; fi
  local count=${runs%%,*} output=null prepare=()
  [[ $runs == *,pipe* ]] && output=pipe
  [[ $runs == *,prepare=* ]] && prepare=(--prepare "${runs#*,prepare=}")
  local commands=(-n crvnos2 "$crvn $args") names=() peer
  for peer in "$@"; do
    local name=${peer%%=*} command=${peer#*=}
    local program=${command%% *}
    if ! command -v "$program" >/dev/null; then
      echo "- $work: $name is not installed, left out" >>"$notes"
      continue
    fi
    names+=("$name")
    commands+=(-n "$name" "$command")
  done
  echo "report: $work" >&2
  local json=$tmp/row.json
  rm -f "$json"
  if ! hyperfine -N --style none --warmup 1 --runs "$count" --output="$output" \
       "${prepare[@]}" --export-json "$json" "${commands[@]}" >/dev/null 2>"$tmp/error"; then
    echo "- $work: hyperfine failed: $(tail -1 "$tmp/error")" >>"$notes"
    return
  fi
  python3 - "$json" "$work" "$target" >>"$results" <<'PY'
import json, sys
path, work, target = sys.argv[1:]
medians = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
shell = medians.pop("crvnos2")
def seconds(value):
    return f"{value * 1000:.2f} ms" if value < 1 else f"{value:.3f} s"
peers = ", ".join(f"{name} {seconds(value)}" for name, value in medians.items()) or "-"
ratio, holds = "-", "-"
if target.startswith("ms "):
    limit = float(target.split()[1])
    holds = "yes" if shell * 1000 <= limit else "**no**"
    target_text = f"under {limit:g} ms"
elif target != "-":
    peer, limit = target.split()
    target_text = f"≤ {float(limit):g} × {peer}"
    if peer in medians:
        value = shell / medians[peer]
        ratio = f"{value:.2f} × {peer}"
        holds = "yes" if value <= float(limit) else "**no**"
    else:
        holds = f"no {peer}"
else:
    target_text = "-"
    if medians:
        name, value = next(iter(medians.items()))
        ratio = f"{shell / value:.2f} × {name}"
print(f"| {work} | {seconds(shell)} | {peers} | {ratio} | {target_text} | {holds} |")
PY
}

micro() {  # program what
  local program=$build/bench/$1
  if [[ ! -x $program ]]; then
    echo "- $1 is not built, left out" >>"$notes"
    return
  fi
  echo "report: $1" >&2
  local json=$tmp/micro.json
  if ! "$program" --benchmark_min_time=0.2 --benchmark_format=json >"$json" 2>/dev/null &&
     ! "$program" --benchmark_min_time=0.2s --benchmark_format=json >"$json" 2>/dev/null; then
    echo "- $1 failed" >>"$notes"
    return
  fi
  python3 - "$json" "$2" >>"$tmp/micros.md" <<'PY'
import json, sys
path, what = sys.argv[1:]
for b in json.load(open(path))["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    extra = ""
    if "bytes_per_second" in b:
        extra = f"{b['bytes_per_second'] / 1e6:.0f} MB/s"
    elif "items_per_second" in b:
        extra = f"{b['items_per_second'] / 1e6:.2f} M items/s"
    print(f"| {what} | {b['name']} | {b['real_time']:.1f} {b['time_unit']} | {extra or '-'} |")
PY
}

: >"$tmp/micros.md"
rows
window_rows
micros

{
  echo "# Benchmark report"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg);"
  echo "\`$crvn\`. Medians of one hyperfine run per row."
  echo
  echo "| work | crvnos2 | peers | ratio | target | holds |"
  echo "|---|---|---|---|---|---|"
  cat "$results"
  if [[ -s $notes ]]; then
    echo
    cat "$notes"
  fi
  if [[ -s $tmp/micros.md ]]; then
    echo
    echo "| micro-benchmark | case | time | rate |"
    echo "|---|---|---|---|"
    cat "$tmp/micros.md"
  fi
} >"$tmp/report.md"
cat "$tmp/report.md"
[[ -n $out ]] && cp "$tmp/report.md" "$out"
exit 0
