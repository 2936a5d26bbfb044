#!/usr/bin/env bash
# twobuild as the guide shows it: run from any folder with a file name only,
# it finds the tools beside its own folder and its fixtures; a program of
# several files with a header beside them; a build failure named and counted
# as one (exit 3), not as a difference; a run of tev that prints no result;
# a reference result that differs from the builds'.
# usage: twobuild_tool_test.sh TWOBUILD SOURCE_DIR
set -u
twobuild=$1
fixtures=$(cd "$2/tests/twobuild/tool" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $1"; sed 's/^/  | /' "$work/out"; failed=1; }
has() { grep -qF -- "$1" "$work/out"; }

cp "$fixtures"/* "$work/"
cd "$work"

# Two files, a static named count in each, a header found in their folder.
"$twobuild" -n 200 main.c util.c > out 2>&1; rc=$?
[ $rc -eq 0 ] || fail "main.c util.c exited $rc"
has "main.c+util.c: " || fail "the program is not named by its files"
has ", the same" || fail "the two builds of main.c util.c do not agree"
has "1 programs, 0 with a difference, 0 not built" || fail "the summary of main.c util.c"

# A file that does not compile: its own name in the compiler's message.
"$twobuild" bad.c > out 2>&1; rc=$?
[ $rc -eq 3 ] || fail "bad.c exited $rc, not 3"
grep -q '^bad\.c: +debug build failed:' out || fail "the failure does not name bad.c"
grep -q 'bad\.c:2' out || fail "the compiler's message does not name bad.c"
has "1 programs, 0 with a difference, 1 not built" || fail "a build failure counted as a difference"

# Only a file without main: said so, bad usage.
"$twobuild" util.c > out 2>&1; rc=$?
[ $rc -eq 2 ] && has "none of the files given defines main" || fail "util.c alone (exit $rc)"

# A tev that prints nothing: the result is said to be missing.
bin=$(cd "$(dirname "$twobuild")/../bin" && pwd)
mkdir fakebin
for tool in tqppc tpppc tgppc toppc tappc tlppc; do ln -s "$bin/$tool" fakebin/$tool; done
printf '#!/bin/sh\nexit 0\n' > fakebin/tev
chmod +x fakebin/tev
"$twobuild" -b fakebin main.c util.c > out 2>&1; rc=$?
[ $rc -eq 1 ] || fail "a tev without output exited $rc, not 1"
has 'results differ: +debug: none (tev printed no result), +debug -no: none (tev printed no result)' ||
  fail "a missing result is not said to be missing"

# A reference run that gives another result than the builds.
if command -v powerpc-linux-gnu-gcc > /dev/null && command -v qemu-ppc > /dev/null; then
  mkdir fakeqemu
  printf '#!/bin/sh\nprintf "\\000\\000\\000\\033"\n' > fakeqemu/qemu-ppc
  chmod +x fakeqemu/qemu-ppc
  PATH="$work/fakeqemu:$PATH" "$twobuild" -n 200 main.c util.c > out 2>&1; rc=$?
  [ $rc -eq 1 ] || fail "a differing reference exited $rc, not 1"
  has "the cross gcc's result is \$r3 = 0x0000001b, the builds' \$r3 = 0x0000001a" || fail "the differing results"
  has "as the cross gcc's" && fail "a differing result is called the cross gcc's"
  has "result \$r3 = 0x0000001a, the cross gcc's \$r3 = 0x0000001b, DIFFERENT" || fail "the summary line of the difference"
fi

[ $failed -eq 0 ] && echo "twobuild: all cases passed"
exit $failed
