#!/bin/sh
# Opens the shell's real window under a virtual X server, keeps it for two
# seconds, takes a screenshot (smoke.png in the output folder, kept as the
# run's artifact; ImageMagick's import), asks a second shell whether ISWINDOW
# sees the window, and passes when the shell was still running, the
# screenshot was taken and ISWINDOW told the window from a missing one.
# Exit 77: skipped (no xvfb-run).
# Usage: smoke.sh path/to/crvnos2 output-folder
shell=$1
out=$2
command -v xvfb-run >/dev/null 2>&1 || exit 77
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Inside the X server: start the shell, wait, look, and report.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
xvfb-run -a sh -c '
  shell=$1; out=$2
  "$shell" //Window=Yes </dev/null >"$out/smoke.stdout" 2>"$out/smoke.stderr" &
  pid=$!
  sleep 2
  rm -f "$out/smoke.png"
  import -window root "$out/smoke.png" 2>"$out/import.stderr" || true
  seen=$("$shell" /c "iff iswindow \"Corvane*\" then & echo yes & else & echo no & endiff")
  unseen=$("$shell" /c "iff iswindow \"No such window*\" then & echo yes & else & echo no & endiff")
  if [ "$seen $unseen" != "yes no" ]; then
    echo "ISWINDOW saw the window: $seen; a missing one: $unseen" >&2
    kill "$pid"; wait "$pid" 2>/dev/null
    exit 1
  fi
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"; wait "$pid" 2>/dev/null
    if [ ! -s "$out/smoke.png" ]; then
      echo "no screenshot:" >&2
      cat "$out/import.stderr" >&2
      exit 1
    fi
    exit 0
  fi
  echo "the shell ended early:" >&2
  cat "$out/smoke.stderr" >&2
  exit 1
' smoke "$shell" "$out"
