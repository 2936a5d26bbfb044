#!/bin/sh
# steprefresh.sh [BUILD]: "step 2000" through a C loop in tev -b -v, headless,
# with the main source window open (every step refreshes it), timed against
# the 4 s it must stay under. The start-up and load alone are timed too.
# A benchmark, not a test: ctest does not run it.
set -e
build=${1:-$(dirname "$0")/../../build}
bin=$(cd "$build/bin" && pwd)
dir=$(mktemp -d /tmp/steprefreshXXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > loop.c <<'SRC'
int total;
int main(void)
{
	int i;
	for (i = 0; i < 100000; i++)
		total = total + i;
	return total;
}
SRC
printf ' xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n' > start.s
"$bin/tqppc" +debug loop.c >/dev/null
"$bin/tappc" start.s
"$bin/tlppc" -o loop.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o loop.o
mkdir settings
printf 'x /q $r1 = 0x80000\ngo main\nquit\n' > base.in
printf 'x /q $r1 = 0x80000\ngo main\nstep 2000\nquit\n' > step.in
run() {
  start=$(date +%s.%N)
  TQ_DISPLAY=none TQ_SETTINGS_DIR=settings "$bin/tev" -b -v -i "$1" loop.out >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}
base=$(run base.in)
step=$(run step.in)
ok=$(awk -v s="$step" 'BEGIN { print (s < 4) ? 1 : 0 }')
printf 'tev -b -v, step 2000 with the main source window: %.3f s (limit 4 s): %s\n' "$step" \
  "$([ "$ok" = 1 ] && echo ok || echo TOO SLOW)"
printf '  of which start-up, load and go main: %.3f s\n' "$base"
[ "$ok" = 1 ]
