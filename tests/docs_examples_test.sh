#!/usr/bin/env bash
# Runs the command examples of a guide, so that the guides cannot drift from the programs.
# A fenced block whose info string is "sh run" is a runnable example; the blocks of one
# guide run in order in one scratch folder that starts as a copy of examples/, with the
# suite's programs and probe tools first on the PATH. A block that exits non-zero fails the
# guide. A "text output" block right after a runnable block holds its exact standard output.
# An address that the prose quotes from such a block ("0x1380 in the map above") must be
# one of the block's figures, so the text cannot drift from the output either.
# usage: docs_examples_test.sh BUILD_DIR SOURCE_DIR GUIDE.md
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
guide=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$src/examples/." "$work/"
mkdir -p "$work/.settings"

export PATH="$build/bin:$build/tools:$PATH"
export TQ_SETTINGS_DIR="$work/.settings" TQ_DISPLAY=none
export TQ_BUILD="$build" TQ_SOURCE="$src"
unset DISPLAY WAYLAND_DISPLAY

# Split the guide into numbered block files: NNN.sh (runnable) and NNN.out (expected);
# blank lines may stand between a runnable block and its output block.
mkdir -p "$work/.blocks"
n=0; kind=""; prev_sh_closed=0
lastout=""; quotefailed=0
while IFS= read -r line || [ -n "$line" ]; do
  if [[ "$line" == '```'* ]]; then
    if [ -n "$kind" ]; then
      [ "$kind" = sh ] && prev_sh_closed=1 || prev_sh_closed=0
      kind=""; continue
    fi
    info=${line#\`\`\`}
    if [ "$info" = "sh run" ]; then
      n=$((n + 1)); kind=sh; : > "$work/.blocks/$(printf %03d $n).sh"
    elif [ "$info" = "text output" ] && [ "$prev_sh_closed" = 1 ]; then
      kind=out; lastout=""; : > "$work/.blocks/$(printf %03d $n).out"
    else
      kind=skip; prev_sh_closed=0
    fi
    continue
  fi
  case "$kind" in
    sh) printf '%s\n' "$line" >> "$work/.blocks/$(printf %03d $n).sh" ;;
    out) printf '%s\n' "$line" >> "$work/.blocks/$(printf %03d $n).out"
         lastout+="$line"$'\n' ;;
    "") [ -n "${line// /}" ] && prev_sh_closed=0
        # Most prose lines quote nothing: no grep process for them.
        shopt -s nocasematch
        [[ "$line" == *" above"* ]] || { shopt -u nocasematch; continue; }
        shopt -u nocasematch
        quoted=$(grep -oiE '0x[0-9a-f]+ in the (map|output) above' <<< "$line")
        while read -r address _; do
          [ -n "$address" ] || continue
          digits=$(printf '%08X' "$address")
          if ! grep -qiwE "(0x)?${address#0[xX]}|$digits" <<< "$lastout"; then
            echo "FAIL: $guide: \"$address in the ... above\" is no figure of the output block before it"
            quotefailed=1
          fi
        done <<< "$quoted" ;;
  esac
done < "$guide"

if [ "$n" -eq 0 ]; then
  echo "$guide: no runnable example"
  exit 1
fi

failed=$quotefailed
cd "$work"
for block in "$work"/.blocks/*.sh; do
  name=$(basename "$block" .sh)
  out=$(bash -e "$block" 2> "$work/.stderr" < /dev/null)
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL: $guide example $name exited $rc"
    sed 's/^/  | /' "$block"
    sed 's/^/  stderr: /' "$work/.stderr"
    failed=1
    continue
  fi
  expected="$work/.blocks/$name.out"
  if [ -f "$expected" ] && [ "$out" != "$(cat "$expected")" ]; then
    echo "FAIL: $guide example $name printed other output"
    diff <(cat "$expected") <(printf '%s\n' "$out") | sed 's/^/  /'
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "$guide: $n examples ran"
exit $failed
