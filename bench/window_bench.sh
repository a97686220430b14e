#!/usr/bin/env bash
# Window benchmark: 20 MB of text lines shown by the shell's own window,
# next to xterm and Konsole showing the same file, all under one Xvfb in the
# same run. Each terminal runs `cat FILE` and exits; its own start-up (the
# same terminal running a command that prints nothing) is taken off, so the
# figure is the display throughput. Also prints the start-up times. The
# shell's window shows its tool bar and status bar; crvn-bare is the same
# window without them.
#
# Usage: bench/window_bench.sh [path-to-crvnos2]   (default: build/crvnos2)
# Needs xvfb-run and hyperfine; xterm and konsole are measured when present
# (apt-get install xterm konsole).
set -euo pipefail

crvn=${1:-$(dirname "$0")/../build/crvnos2}
[[ -x $crvn ]] || { echo "window_bench: build the shell first" >&2; exit 2; }
crvn=$(cd "$(dirname "$crvn")" && pwd)/$(basename "$crvn")
for tool in xvfb-run hyperfine python3; do
  command -v $tool >/dev/null || { echo "window_bench: $tool is not installed" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp XDG_STATE_HOME=$tmp
chmod 700 "$tmp"
# The window as it is used: a tool bar of buttons and the status bar shown
# (the status bar is on by default; the tool bar needs buttons).
mkdir -p "$tmp/crvnos2"
printf '[Buttons]\r\nB1=1,Dir,dir /w\r\nB2=0,Ver,ver\r\nB4=2,Cls,cls\r\n' >"$tmp/crvnos2/crvnos2.ini"
python3 - "$tmp/text" <<'PY'
import sys
line = "".join(chr(0x61 + i % 26) for i in range(70))
with open(sys.argv[1], "w") as f:
    size = i = 0
    while size < 20 * 1024 * 1024:
        text = f"line {i} {line}\n"
        f.write(text)
        size += len(text)
        i += 1
PY

cat >"$tmp/measure.sh" <<'SH'
#!/usr/bin/env bash
# Runs inside Xvfb: name, command showing the file, command showing nothing.
set -euo pipefail
tmp=$1; shift
median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
while (($#)); do
  name=$1 show=$2 empty=$3; shift 3
  hyperfine -N --runs 3 --warmup 1 --export-json "$tmp/$name-show.json" "$show" >/dev/null 2>&1
  hyperfine -N --runs 5 --warmup 1 --export-json "$tmp/$name-empty.json" "$empty" >/dev/null 2>&1
  echo "$name $(median "$tmp/$name-show.json") $(median "$tmp/$name-empty.json")"
done
SH
chmod +x "$tmp/measure.sh"

rows=(crvnos2 "$crvn //Window=Yes /c cat $tmp/text" "$crvn //Window=Yes /c rem")
# The same window without its bars, for what they cost.
bare="//ToolBarOn=No //StatusBarOn=No"
rows+=(crvn-bare "$crvn //Window=Yes $bare /c cat $tmp/text" "$crvn //Window=Yes $bare /c rem")
command -v xterm >/dev/null && rows+=(xterm "xterm -e cat $tmp/text" "xterm -e true")
command -v konsole >/dev/null && rows+=(konsole "konsole -e cat $tmp/text" "konsole -e true")

xvfb-run -a -s "-screen 0 1280x1024x24" "$tmp/measure.sh" "$tmp" "${rows[@]}" >"$tmp/results"
python3 - "$tmp/results" <<'PY'
import sys
mb = 20.0
print(f"{'terminal':10s} {'20 MB s':>9s} {'start s':>9s} {'MB/s':>9s}")
for line in open(sys.argv[1]):
    name, show, empty = line.split()
    show, empty = float(show), float(empty)
    net = max(show - empty, 1e-6)
    print(f"{name:10s} {show:9.3f} {empty:9.3f} {mb / net:9.1f}")
PY
command -v xterm >/dev/null || echo "xterm: not installed"
command -v konsole >/dev/null || echo "konsole: not installed"
