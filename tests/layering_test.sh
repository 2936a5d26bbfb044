#!/usr/bin/env bash
# Fails when a folder of the debugger includes a header of a folder above it.
# The layers, lowest first: sim, model, command, then frame and views side by
# side on top (they may include each other). Unit tests and probe tools are
# programs over the whole debugger and are not checked.
# Includes of a higher layer that are still to be removed are listed in
# layering_known.txt ("file: header"); the check also fails when a listed
# include is gone, so that the list only ever shrinks.
# usage: layering_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
known="$src/tests/layering_known.txt"
cd "$src/debugger" || exit 1
found=$(mktemp)
trap 'rm -f "$found"' EXIT
find sim model command frame views \( -path "*/tests" -o -path "*/probe" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sort |
  xargs awk '
    BEGIN { lv["sim"] = 0; lv["model"] = 1; lv["command"] = 2; lv["frame"] = 3; lv["views"] = 3 }
    /^[ \t]*#[ \t]*include[ \t]+"[a-z]+\/[^"]+"/ {
      h = $0; sub(/^[^"]*"/, "", h); sub(/".*$/, "", h)
      split(FILENAME, f, "/"); split(h, t, "/")
      if ((t[1] in lv) && lv[t[1]] > lv[f[1]]) print "debugger/" FILENAME ": " h
    }' | sort > "$found"
status=0
listed=$(grep -v '^#' "$known" | grep -v '^$' | sort)
new=$(comm -23 "$found" <(echo "$listed"))
gone=$(comm -13 "$found" <(echo "$listed"))
if [ -n "$new" ]; then
  echo "A lower layer includes a higher one (sim < model < command < frame, views):"
  echo "$new"
  status=1
fi
if [ -n "$gone" ]; then
  echo "Listed in tests/layering_known.txt but no longer included: remove these lines:"
  echo "$gone"
  status=1
fi
exit $status
