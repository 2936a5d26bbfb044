#!/bin/sh
# A libFuzzer target given its corpus folder by a relative path reads it
# (and runs it) although the target changes its working folder at start:
#   relcorpus.sh TARGET
set -u
target=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir corpus
printf 'x 1\n' > corpus/one
printf 'x 2\n' > corpus/two
TQ_DISPLAY=none "$target" -runs=0 corpus > log.txt 2>&1
status=$?
if [ $status -ne 0 ] || ! grep -q "2 files found in $work/corpus" log.txt; then
  echo "relcorpus: the corpus folder was not read (exit $status):"
  cat log.txt
  exit 1
fi
