#!/usr/bin/env bash
# Makes the pictures of docs/gui.md with the debugger's own snapshot interface (headless,
# TQ_SCRIPT drives the menus, TQ_SNAPSHOT writes the screen), so they are never drawn by
# hand. usage: docs/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$here/../examples/." "$work/"
make -s -C "$work" BIN="$build/bin" sensor.out > /dev/null

# shot NAME SCRIPT-LINES...: runs tev on sensor.out with the script, then the snap,
# with settings of its own (the windows one picture opens are not the next one's).
shot() {
  local name=$1; shift
  rm -rf "$work/settings" && mkdir -p "$work/settings"
  {
    printf '%s\n' "$@"
    printf 'snap %s/snap-%s\nquit\n' "$work" "$name"
  } > "$work/$name.scr"
  (cd "$work" && TQ_DISPLAY=none TQ_SETTINGS_DIR="$work/settings" TQ_SCRIPT="$work/$name.scr" \
     "$build/bin/tev" -b -p "$work" sensor.out > /dev/null 2>&1) || true
  cp "$work/snap-$name/screen.png" "$here/img/$name.png"
  echo "docs/img/$name.png"
}

# The frame after a breakpoint in total and two steps: source, registers, stack, monitors.
printf 'b total\ngo\nstep 2\nmonit s, i\n' > "$work/start.cmd"
shot session "menu 310" "menu 330" "menu 340" "menu 300" "type input start.cmd" "key 0x0D" "wait 300" "menu 191"
# The disassembly window beside the source (the load at the entry, which has no
# frame, opens it: the menu would close it again).
shot disassembly "menu 192"
