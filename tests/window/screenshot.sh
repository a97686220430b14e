#!/bin/sh
# A screenshot of the whole window, its menu, tool bar and status bar shown,
# kept in the build tree as the run's artifact (window.png in the output
# folder): the shell opens its real window under a virtual X server with an
# INI file that defines three buttons, and is looked at once it has painted.
# A second window without its tool bar (window-bare.png) tells the tool bar
# apart from the menu: the band above the text area must be taller with it.
# Fails when a window never shows, when the tool bar adds no band, or when
# the status bar's band at the bottom shows no text (its date and time).
# Exit 77: skipped (no xvfb-run or no ImageMagick).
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
  fail() {
    echo "$1" >&2
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    exit 1
  }
  pixel() { convert "$1" -crop "1x1+$2+$3" +repage -format "%[pixel:p{0,0}]" info:; }
  # The window sits at the top left (no window manager). Prints the height
  # of the band above the text area (the first row, down the middle, of the
  # text area'"'"'s colour) and whether the bottom band, the status bar, holds
  # text; nothing while the window has not painted.
  bands() {
    root=$(pixel "$1" 1023 767)
    box=$(convert "$1" -alpha off -transparent "$root" -alpha extract -format "%@" info:)
    w=${box%%x*}; rest=${box#*x}; h=${rest%%+*}
    [ "${w:-0}" -gt 300 ] && [ "${h:-0}" -gt 200 ] || return
    text=$(pixel "$1" $((w / 2)) $((h / 2)))
    top=$(convert "$1" -crop "1x$((h / 2))+$((w / 2))+0" +repage -depth 8 txt:- |
          awk -v text="$text" -F "[ ,:]+" "NR > 1 && index(\$0, text) { print \$2; exit }")
    ink=$(convert "$1" -crop "200x14+0+$((h - 17))" +repage -colorspace gray \
          -format "%[fx:minima]" info:)
    inked=$(awk -v darkest="$ink" "BEGIN { print (darkest < 0.5) ? \"text\" : \"none\" }")
    [ -n "$top" ] && [ "$top" -gt 0 ] && echo "$top $inked"
  }
  # Opens a window with these arguments, waits for it, saves its picture
  # as $1.png and prints its bands.
  shoot() {
    name=$1; shift
    "$shell" //Window=Yes "$@" </dev/null >"$out/$name.stdout" 2>"$out/$name.stderr" &
    pid=$!
    rm -f "$out/$name.png"
    deadline=$(($(date +%s) + 20))
    until [ "$("$shell" /c "iff iswindow \"Corvane*\" then & echo yes & endiff")" = yes ]; do
      kill -0 "$pid" 2>/dev/null || fail "the shell ended early: $(cat "$out/$name.stderr")"
      [ "$(date +%s)" -lt $deadline ] || fail "the window never showed"
      sleep 0.1
    done
    deadline=$(($(date +%s) + 15))
    while :; do
      import -window root "$out/$name.png" 2>/dev/null || fail "no screenshot"
      seen=$(bands "$out/$name.png")
      case $seen in *text) break ;; esac
      [ "$(date +%s)" -lt $deadline ] || fail "$name: the status bar shows no text (${seen:-no window})"
      sleep 0.2
    done
    kill "$pid"; wait "$pid" 2>/dev/null
    echo "$seen"
  }
  with=$(shoot window //ToolBarOn=Yes //StatusBarOn=Yes) || exit 1
  bare=$(shoot window-bare //ToolBarOn=No //StatusBarOn=Yes) || exit 1
  [ "${with%% *}" -ge $((${bare%% *} + 10)) ] ||
    fail "no tool bar: the band above the text is ${with%% *} pixels with it, ${bare%% *} without"
  exit 0
' screenshot "$shell" "$out" "$home"
