#!/bin/sh
# Seeds of fuzz_debuginfo: programs built for debugging as the toolchain
# guide builds them, from the C sources of examples/ and tests/pipeline/,
# each linked with its start-up code and the run-time routines.
#   fuzz/debugseeds.sh BINDIR SOURCEDIR OUTDIR
set -u
bin=$1 src=$2 out=$3
rm -rf "$out"
mkdir -p "$out/.work"
cd "$out/.work" || exit 1
"$bin/tappc" -x -o start.o "$src/examples/start.s" >/dev/null 2>&1 || exit 1
"$bin/tappc" -o runtime.o "$src/examples/runtime.s" >/dev/null 2>&1 || exit 1
for c in "$src"/examples/*.c "$src"/tests/pipeline/*.c; do
  b=$(basename "$c" .c)
  cp "$c" "$b.c"
  "$bin/tqppc" +debug -p-ns -p-sr "$b.c" >/dev/null 2>&1 &&
    "$bin/tlppc" -o "$out/$b.out" -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 \
      start.o "$b.o" runtime.o >/dev/null 2>&1
done
cd "$out" && rm -rf .work
ls "$out" | grep -q . || { echo "debugseeds: no program could be built" >&2; exit 1; }
