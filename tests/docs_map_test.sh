#!/usr/bin/env bash
# Fails when a source folder of the tree is missing from the map at the top of
# docs/internals.md, so the map cannot fall behind a new or moved folder, and
# when a header's comment sends the reader to a source file that is not there.
# usage: docs_map_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
map=$(sed -n '/^## A map of the code/,/^## /p' "$src/docs/internals.md")
if [ -z "$map" ]; then
  echo "docs/internals.md: no section \"A map of the code\""
  exit 1
fi
missing=0
check() {
  if ! grep -qF "| \`$1/\` |" <<< "$map"; then
    echo "docs/internals.md: the map does not name $1/"
    missing=1
  fi
}
cd "$src"
# Every top-level folder that holds sources, and every part of the three layered folders.
for d in */; do
  d=${d%/}
  case "$d" in build|build-*) continue ;; esac
  if [ -n "$(find "$d" -name CMakeLists.txt -print -quit)" ]; then check "$d"; fi
done
for d in toolchain/*/ debugger/*/ platform/*/ platform/*/*/; do
  d=${d%/}
  [ -f "$d/CMakeLists.txt" ] || continue
  case "$d" in */tests|*/probe) continue ;; esac
  check "$d"
done

# Every source file a header's comment names (bare or with its folders) is
# somewhere in the tree; a renamed or removed file leaves no pointer behind.
all=$(find . \( -name .git -o -name 'build' -o -name 'build-*' \) -prune -o -type f -print | sed 's|^\./||')
named=$(grep -E '\.h$' <<< "$all" | xargs grep -HE '^\s*//' | awk '
  NR == FNR {n = split($0, p, "/"); s = p[n]; there[s]; for (i = n - 1; i >= 1; i--) {s = p[i] "/" s; there[s]}; next}
  {h = substr($0, 1, index($0, ":") - 1); t = substr($0, length(h) + 2)
   while (match(t, /[A-Za-z0-9_][A-Za-z0-9_.\/-]*\.(cpp|h|inc|isa)([^A-Za-z0-9_]|$)/)) {
     name = substr(t, RSTART, RLENGTH); sub(/[^A-Za-z0-9_]$/, "", name); t = substr(t, RSTART + RLENGTH)
     if (!(name in there) && !((h, name) in said)) {said[h, name]; print h ": its comment names " name ", which is not in the tree"}}}' <(echo "$all") -)
if [ -n "$named" ]; then
  echo "$named"
  missing=1
fi
exit $missing
