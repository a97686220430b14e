#!/bin/sh
# A screenshot of the whole window, its tool bar and status bar shown, kept
# in the build tree as the run's artifact (window.png in the output
# folder): the shell opens its real window under a virtual X server with an
# INI file that defines three buttons, runs a command, and is looked at once
# it has painted. Fails when the window never shows, or when the bars do not
# show: the tool bar's buttons at the top of the window and the status bar's
# date and time at its bottom are drawn on the window's button colour, not
# the text area's.
# Exit 77: skipped (no xvfb-run).
# Usage: screenshot.sh path/to/crvnos2 output-folder
shell=$1
out=$2
command -v xvfb-run >/dev/null 2>&1 || exit 77
command -v import >/dev/null 2>&1 || exit 77
mkdir -p "$out"
out=$(cd "$out" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/crvnos2"
printf '[Buttons]\r\nB1=1,Dir,dir /w\r\nB2=0,Ver,ver\r\nB4=2,Cls,cls\r\n' \
  >"$home/.config/crvnos2/crvnos2.ini"

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  shell=$1; out=$2; home=$3
  cd "$home" || exit 1
  "$shell" //Window=Yes //ToolBarOn=Yes //StatusBarOn=Yes </dev/null \
    >"$out/window.stdout" 2>"$out/window.stderr" &
  pid=$!
  rm -f "$out/window.png"
  fail() {
    echo "$1" >&2
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    exit 1
  }
  deadline=$(($(date +%s) + 20))
  until [ "$("$shell" /c "iff iswindow \"Corvane*\" then & echo yes & endiff")" = yes ]; do
    kill -0 "$pid" 2>/dev/null || fail "the shell ended early: $(cat "$out/window.stderr")"
    [ "$(date +%s)" -lt $deadline ] || fail "the window never showed"
    sleep 0.1
  done
  # The window sits at the top left (no window manager). The tool bar is the
  # top band, the status bar the bottom one: both of the button colour,
  # which the text area (white or black) is not; the status bar has ink.
  bars() {
    size=$(convert "$1" -format "%w %h" info:)
    set -- "$1" $size
    root=$(convert "$1" -gravity SouthEast -crop 1x1+0+0 +repage -format "%[pixel:p{0,0}]" info:)
    box=$(convert "$1" -alpha off -transparent "$root" -alpha extract -format "%@" info:)
    w=${box%%x*}; rest=${box#*x}; h=${rest%%+*}
    [ "${w:-0}" -gt 300 ] && [ "${h:-0}" -gt 200 ] || { echo "no window: $box"; return; }
    top=$(convert "$1" -crop "1x1+$((w - 4))+3" +repage -format "%[pixel:p{0,0}]" info:)
    bottom=$(convert "$1" -crop "1x1+$((w - 4))+$((h - 3))" +repage -format "%[pixel:p{0,0}]" info:)
    text=$(convert "$1" -crop "1x1+$((w / 2))+$((h / 2))" +repage -format "%[pixel:p{0,0}]" info:)
    [ "$top" = "$bottom" ] || echo "the top band ($top) and the bottom band ($bottom) differ"
    [ "$top" != "$text" ] || echo "no tool bar: the top is the text area ($text)"
    ink=$(convert "$1" -crop "200x14+0+$((h - 17))" +repage -colorspace gray -format "%[fx:minima]" info:)
    awk -v darkest="$ink" "BEGIN { exit !(darkest < 0.5) }" ||
      echo "no text in the status bar (darkest $ink)"
  }
  deadline=$(($(date +%s) + 15))
  while :; do
    import -window root "$out/window.png" 2>/dev/null || fail "no screenshot"
    seen=$(bars "$out/window.png")
    [ -z "$seen" ] && break
    [ "$(date +%s)" -lt $deadline ] || fail "the bars do not show: $seen"
    sleep 0.2
  done
  kill "$pid"; wait "$pid" 2>/dev/null
  exit 0
' screenshot "$shell" "$out" "$home"
