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
files=$(find . \( -name .git -o -name 'build' -o -name 'build-*' \) -prune -o -type f -print | sed 's|^\./||')
while IFS= read -r h; do
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    if ! grep -qE "(^|/)${name//./\\.}\$" <<< "$files"; then
      echo "$h: its comment names $name, which is not in the tree"
      missing=1
    fi
  done < <(grep -oE '^\s*//.*' "$h" | grep -oE '[A-Za-z0-9_][A-Za-z0-9_./-]*\.(cpp|h|inc|isa)\b' | sort -u)
done < <(grep -E '\.h$' <<< "$files")
exit $missing
