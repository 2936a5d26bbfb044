#!/bin/sh
# istep.sh [BUILD]: "istep 10000" through an assembler loop in tev -b -v,
# headless, with the disassembly window open (every step refreshes it),
# timed against the 2 s it must stay under. The start-up and load alone are
# timed too. A benchmark, not a test: ctest does not run it.
set -e
build=${1:-$(dirname "$0")/../../build}
bin=$(cd "$build/bin" && pwd)
dir=$(mktemp -d /tmp/istepXXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > loop.s <<'SRC'
 xdef _start
_start: li r3,0
 li r4,0
loop: addi r3,r3,1
 add r4,r4,r3
 cmpwi r3,30000
 blt loop
 dc.l 0
SRC
"$bin/tappc" -x loop.s
"$bin/tlppc" -o loop.out -booke -e _start -b .text=0x1000 loop.o
mkdir settings
printf 'quit\n' > base.in
printf 'istep 10000\nquit\n' > step.in
run() {
  start=$(date +%s.%N)
  TQ_DISPLAY=none TQ_SETTINGS_DIR=settings "$bin/tev" -b -v -i "$1" loop.out >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
base=$(run base.in)
step=$(run step.in)
ok=$(awk -v s="$step" 'BEGIN { print (s < 2) ? 1 : 0 }')
printf 'tev -b -v, istep 10000 with the disassembly window: %.3f s (limit 2 s): %s\n' "$step" \
  "$([ "$ok" = 1 ] && echo ok || echo TOO SLOW)"
printf '  of which start-up and load: %.3f s\n' "$base"
[ "$ok" = 1 ]
