#!/bin/sh
# Opens the shell's real window under a virtual X server, waits until a
# second shell's ISWINDOW sees it (and not a missing one), then takes
# screenshots (smoke.png in the output folder, kept as the run's artifact;
# ImageMagick's import) until one shows the start-up banner: the product line
# and the line below it at the top left of the text area, the prompt, and
# blank rows below. The tool bar and the status bar are off, so that the
# text area is all there is (window.screenshot looks at the bars). Fails
# when the shell ends early, the window never shows or never shows the
# banner.
# Exit 77: skipped (no xvfb-run).
# Usage: smoke.sh path/to/crvnos2 output-folder
shell=$1
out=$2
command -v xvfb-run >/dev/null 2>&1 || exit 77
mkdir -p "$out"
out=$(cd "$out" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Inside the X server: start the shell, wait for its window, look, and report.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
xvfb-run -a sh -c '
  shell=$1; out=$2; home=$3
  cd "$home" || exit 1  # a short prompt: [the folder]
  "$shell" //Window=Yes //ToolBarOn=No //StatusBarOn=No </dev/null \
    >"$out/smoke.stdout" 2>"$out/smoke.stderr" &
  pid=$!
  rm -f "$out/smoke.png"

  running() {
    kill -0 "$pid" 2>/dev/null && ! grep -q "^[0-9]* (.*) Z" "/proc/$pid/stat" 2>/dev/null
  }
  ended_early() {
    echo "the shell ended early:" >&2
    cat "$out/smoke.stderr" >&2
    exit 1
  }
  fail() {
    echo "$1" >&2
    kill "$pid"; wait "$pid" 2>/dev/null
    exit 1
  }
  iswindow() {
    "$shell" /c "iff iswindow \"$1\" then & echo yes & else & echo no & endiff"
  }

  # The window is there once ISWINDOW sees it.
  deadline=$(($(date +%s) + 20))
  until [ "$(iswindow "Corvane*")" = yes ]; do
    running || ended_early
    [ "$(date +%s)" -lt $deadline ] || fail "ISWINDOW never saw the window"
    sleep 0.1
  done
  unseen=$(iswindow "No such window*")
  [ "$unseen" = no ] || fail "ISWINDOW saw a missing window: $unseen"

  # The banner. With no window manager the window sits at the top left of
  # the screen; the rest is the root, the colour of the bottom right corner.
  # Within the window (less its scroll bars) the most common shade is the
  # background and ink is what differs from it clearly; text lines are runs
  # of rows with ink. The banner leaves the first cell row blank; the product
  # line, 46 characters from the first column (about 23 line pitches wide),
  # comes next, then the notice of 32 characters and the prompt, and nothing
  # after them. Prints nothing when all holds, else what it saw.
  banner() {
    root=$(convert "$1" -gravity SouthEast -crop 1x1+0+0 +repage -format "%[pixel:p{0,0}]" info:)
    convert "$1" -alpha off -transparent "$root" -alpha extract -bordercolor black -border 1 \
            -format "%@" info: 2>/dev/null | {
      IFS=x+ read -r w h x y
      if [ -z "$w" ] || [ "$w" -lt 200 ] || [ "$h" -lt 150 ] || [ "$x" != 1 ] || [ "$y" != 1 ]; then
        echo "no window at the top left (what differs from the root: ${w}x${h}+${x}+${y})"
        return
      fi
      convert "$1" -crop "$((w - 24))x$((h - 24))+0+0" +repage -colorspace gray -depth 8 \
              -compress none pgm:- | awk "
        NR == 1 { next }
        NR == 2 && NF == 2 { W = \$1; H = \$2; next }
        NR == 3 && !max { max = \$1; next }
        { for (i = 1; i <= NF; ++i) v[n++] = \$i }
        END {
          for (i = 0; i < n; ++i) if (++count[v[i]] > count[bg]) bg = v[i]
          for (i = 0; i < n; ++i) {
            d = v[i] - bg; if (d < 0) d = -d
            if (d < max / 4) continue
            x = i % W; y = int(i / W)
            if (!(y in left) || x < left[y]) left[y] = x
            if (!(y in right) || x > right[y]) right[y] = x
          }
          lines = 0
          for (y = 0; y < H; ++y) {
            if (!(y in left)) continue
            if (!((y - 1) in left)) { ++lines; top[lines] = y; l[lines] = left[y]; r[lines] = right[y] }
            if (left[y] < l[lines]) l[lines] = left[y]
            lastRow[lines] = y
            if (right[y] > r[lines]) r[lines] = right[y]
            bottom = y
          }
          # The menu bar is the first text line, at the very top: the text
          # area begins below it.
          if (lines > 0 && top[1] < 8) {
            base = lastRow[1] + 4
            for (i = 1; i < lines; ++i) { top[i] = top[i + 1]; l[i] = l[i + 1]; r[i] = r[i + 1] }
            --lines
          }
          if (lines < 3) { printf \"%d text lines, not the two of the banner and the prompt\n\", lines; exit }
          for (i = 1; i <= lines; ++i) top[i] -= base
          bottom -= base; H -= base
          pitch = top[2] - top[1]
          w1 = r[1] - l[1] + 1; w2 = r[2] - l[2] + 1
          if (pitch < 8 || top[1] < pitch || top[1] >= 2 * pitch || l[1] > pitch / 2 || l[2] > pitch / 2 ||
              w1 < 18 * pitch || w1 > 30 * pitch || w1 < 1.3 * w2 || w1 > 1.6 * w2 ||
              bottom >= top[1] + 3 * pitch || H - bottom < 8 * pitch)
            printf \"%d text lines; the first %d pixels wide at %d,%d, the second %d wide at %d,%d; ink down to row %d of %d\n\",
                   lines, w1, l[1], top[1], w2, l[2], top[2], bottom, H
        }"
    }
  }

  # The window may show before it has painted: look again until it shows the
  # banner or the time is up.
  deadline=$(($(date +%s) + 15))
  while :; do
    running || ended_early
    import -window root "$out/smoke.png" 2>"$out/import.stderr" ||
      fail "no screenshot: $(cat "$out/import.stderr")"
    seen=$(banner "$out/smoke.png")
    [ -z "$seen" ] && break
    [ "$(date +%s)" -lt $deadline ] || fail "the window does not show the banner: $seen"
    sleep 0.1
  done
  running || ended_early
  kill "$pid"; wait "$pid" 2>/dev/null
  exit 0
' smoke "$shell" "$out" "$home"
