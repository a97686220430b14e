#!/bin/sh
# The real window under a virtual X server, driven with real input: a drag
# with the second (right) button over a screen of Z rows copies the text it
# marked; Shift+Insert types it back into the line, and a middle click types
# the desktop's primary selection that the drag set. Each line sends what
# was pasted into a file, which the script reads back: a run of Z alone, as
# long as the drag (a paste with anything else in it, or nothing, fails).
# Exit 77: skipped (no xvfb-run or no xdotool).
# Usage: mouse_x11.sh path/to/crvnos2
shell=$1
command -v xvfb-run >/dev/null 2>&1 || exit 77
command -v xdotool >/dev/null 2>&1 || exit 77
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" \
XDG_RUNTIME_DIR="$home" LC_ALL=C.UTF-8 \
xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
  shell=$1; home=$2
  cd "$home" || exit 1
  "$shell" //Window=Yes </dev/null >"$home/stdout" 2>"$home/stderr" &
  pid=$!
  fail() {
    echo "$1" >&2
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    exit 1
  }
  # No window manager runs here: the window is found by its process.
  wid=""
  for i in $(seq 1 100); do
    wid=$(xdotool search --pid "$pid" 2>/dev/null | tail -n1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the shell ended early: $(cat "$home/stderr")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window appeared"
  xdotool windowsize "$wid" 900 600
  xdotool windowfocus --sync "$wid" 2>/dev/null
  sleep 0.5
  z=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ
  typed() { xdotool type --delay 10 -- "$1"; }
  typed "for /l %i in (1,1,60) echo $z"; xdotool key Return
  sleep 1.5
  # The middle of the text area holds Z rows whatever the cell size: the
  # drag runs along one from a third of the width to a half.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  y=$((Y + HEIGHT / 2)); x1=$((X + WIDTH / 3)); x2=$((X + WIDTH / 2))
  xdotool mousemove "$x1" "$y" mousedown 3
  xdotool mousemove $((x1 + 5)) "$y"
  sleep 0.1
  xdotool mousemove "$x2" "$y"
  sleep 0.1
  xdotool mouseup 3
  sleep 0.3
  typed "echo "; xdotool key shift+Insert; typed " > clip.txt"; xdotool key Return
  sleep 0.5
  typed "echo "; xdotool click 2; typed " > primary.txt"; xdotool key Return
  for i in $(seq 1 50); do
    [ -s clip.txt ] && [ -s primary.txt ] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  for file in clip.txt primary.txt; do
    [ -s "$file" ] || fail "$file: nothing was pasted"
    grep -Eqx "Z{10,}" "$file" || fail "$file holds \"$(cat "$file")\", not the marked Z run"
  done
  [ "$(cat clip.txt)" = "$(cat primary.txt)" ] || fail "the clipboard and the primary selection differ"
  exit 0
' mouse "$shell" "$home"
