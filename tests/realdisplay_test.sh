# A person's path through tev on a desktop, run by realdisplay_test.cpp on
# an X server of its own in a folder that holds prog.out (start.s and main.c
# with their debug records) and the answer script s.txt. The display helpers
# (HELPERS) give xdisplay, await, waitfor, seeing, shot, window and finish;
# TEV names the debugger.
. "$HELPERS"
NAME='Tev \(prog\.out\).*'

# starttev ARG...: tev on the desktop with a settings folder of its own; the
# snapshot taken as the main window closes lands in end/.
starttev() {
  env TQ_SETTINGS_DIR=settings TQ_SNAPSHOT=end TQ_SCRIPT=s.txt "$TEV" "$@" > log.txt 2> err.txt &
  demo=$!
}

# moment N: tev snaps into N/ (its script waits for N.go); the native window
# then shows the same pixels.
moment() {
  touch "$1.go"
  waitfor "$1/screen.png" && shot "$1.png" "$1/screen.png"
}

# title REGEX: until the native window's title matches.
titled() { xdotool getwindowname "$WINDOW" 2>/dev/null | grep -qE -- "$1"; }
title() {
  await $PATIENCE "title like $1" titled "$1" && return 0
  note "the title: $(xdotool getwindowname "$WINDOW" 2>/dev/null)"
  return 1
}

# at X Y [CLICK...]: the pointer to the screen point (X, Y) of the layer's
# screen, which the native window shows at its own top left corner.
at() {
  local x=$1 y=$2
  shift 2
  xdotool mousemove $((X + x)) $((Y + y)) "$@"
}

# button ID: the screen point at the middle of the button bar's button of
# that command, from moment s0's snapshot (buttons 24 pixels wide,
# separators 8, from the bar's left edge).
button() {
  awk -v id="$1" '/^rect / {l = $2; t = $3; b = $5}
    /^button / {w = $5 % 2 ? 8 : 24; if ($3 == id) {print l + x + int(w / 2), int((t + b) / 2); exit} x += w}' \
    s0/ToolbarWindow32-1.txt
}

# cell FILE COL ROW: the screen point at the middle of a text cell (8 x 15
# pixels) of the window of that snapshot file.
cell() {
  awk -v c="$2" -v r="$3" '/^rect / {print $2 + c * 8 + 4, $3 + r * 15 + 7; exit}' "$1"
}

# item FILE TEXT: the screen point on the first run of that text in a tree's
# snapshot (runs are client pixels; the tree's sunken edge is 2 pixels).
item() {
  awk -v t="$2" '/^rect / {l = $2 + 2; tp = $3 + 2}
    /^run / {s = $0; sub(/^run [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", s); if (s == t) {print l + $2 + 8, tp + $3 + 7; exit}}' "$1"
}

# middle MOMENT TITLE [CLASS]: the screen point at the middle of the window
# of that class (BUTTON by default) and title in the moment's snapshot; an
# empty title takes the first window of the class.
middle() {
  local f
  for f in "$1"/"${3:-BUTTON}"-*.txt; do
    if [ -z "$2" ] || grep -qxF "title $2" "$f"; then
      awk '/^rect / {print int(($2 + $4) / 2), int(($3 + $5) / 2); exit}' "$f"
      return 0
    fi
  done
  note "no window titled $2 in $1"
  echo 0 0
}

# minbox FILE: the screen point on the minimise box of the window of that
# snapshot file, which is the restore box once the window is minimised
# (boxes 16 pixels wide, the close box 2 pixels apart, inside a frame of 4).
minbox() {
  awk '/^rect / {print $4 - 48, $3 + 12; exit}' "$1"
}

# baritem MOMENT TEXT [OTHER]: the screen point on that entry of an
# in-window menu bar in the moment's snapshot, of the bar that also holds
# OTHER when given. An entry is drawn in runs split at its underlined
# letter: the entry starts at the first run of those that spell it.
baritem() {
  local f
  for f in "$1"/CHILDMENU-*.txt; do
    grep -q -- "^row .* $2\( \|\$\)" "$f" && grep -q -- "^row .* ${3:-$2}\( \|\$\)" "$f" || continue
    awk -v t="$2" '/^rect / {l = $2; tp = $3}
      /^run / {s = $0; sub(/^run [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", s); n++; x[n] = $2; y[n] = $3; r[n] = s}
      END {for (i = 1; i <= n; i++) {s = ""; for (j = i; j <= n && length(s) < length(t); j++) s = s r[j]
        if (index(s, t) == 1) {print l + x[i] + 8, tp + y[i] + 7; exit}}}' "$f"
    return 0
  done
  note "no bar entry $2 in $1"
  echo 0 0
}
