#!/bin/bash
# csmith.sh -n starts at a random seed: two runs of one seed each, under a
# swarm profile (whose check of the profiles once seeded bash's RANDOM),
# must not start at the same seed. Programs are only generated (-g).
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  bash "$here/csmith.sh" -g -w "$work/$run" -p swarm -n 1 >"$work/log" 2>&1
  st=$?
  [ $st = 77 ] && exit 77
  [ $st = 0 ] || { echo "run $run: exit $st"; cat "$work/log"; exit 1; }
done
a=$(cd "$work/1" && ls *.opts) b=$(cd "$work/2" && ls *.opts)
echo "first seeds: ${a%.opts} and ${b%.opts}"
[ "$a" != "$b" ]
