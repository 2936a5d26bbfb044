#!/bin/bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 600) from a
# seed corpus made of the tests' fixtures, the seeds in fuzz/seeds and the
# regression fixtures in fuzz/regress. Prints the executions per target.
# A crash, hang or sanitizer report leaves its input in
# $FUZZ_BUILD/artifacts/TARGET/ and makes the script exit 1: fix it and keep
# the input in fuzz/regress/TARGET/ under a name that says what it was.
#   fuzz/fuzz.sh [SECONDS]        FUZZ_BUILD (default build-fuzz), FUZZ_JOBS (4),
#                                  FUZZ_PARALLEL (targets run at once, 1),
#                                  FUZZ_TARGETS (the targets to run, default all)
# Exit code 77 when clang or libFuzzer is missing.
set -u
seconds=${1:-600}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$src/build-fuzz}
jobs=${FUZZ_JOBS:-4}
parallel=${FUZZ_PARALLEL:-1}
all=(fuzz_asm fuzz_irfile fuzz_printf fuzz_tevcmd fuzz_cmdfile fuzz_loader fuzz_ini fuzz_csource fuzz_tqf
  fuzz_lineeng fuzz_debuginfo fuzz_session)
read -r -a targets <<<"${FUZZ_TARGETS:-${all[*]}}"
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz: no target $t (targets: ${all[*]})"; exit 2; }
done

if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: skipped: clang is not installed"
  exit 77
fi
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  rm -rf "$probe"
  echo "fuzz: skipped: clang has no libFuzzer"
  exit 77
fi
rm -rf "$probe"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_FUZZ=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
fi
# Only the targets asked for, and the tools that make their seeds.
cmake --build "$build" -j"$jobs" --target "${targets[@]}" tpppc tappc tlppc >"$build/fuzz-build.log" 2>&1 ||
  { tail -40 "$build/fuzz-build.log"; exit 1; }

# Seed corpora, made afresh from the fixtures of the source tree, for the
# targets that run (building them costs minutes in a sanitized build).
seeds=$build/seeds
want() { [[ " ${targets[*]} " == *" $1 "* ]]; }
for t in "${all[@]}"; do want "$t" && rm -rf "${seeds:?}/$t"; mkdir -p "$seeds/$t"; done
cd "$src"
small() { find "$@" -type f -size -32k 2>/dev/null; }
n=0
for f in $(git ls-files '*.s' 2>/dev/null | head -150); do
  [ "$(stat -c %s "$f")" -lt 32768 ] && cp "$f" "$seeds/fuzz_asm/$((n++)).s"
done
work=$(mktemp -d)
want fuzz_irfile && for f in $(git ls-files '*.c' 2>/dev/null); do
  b=$(basename "$f" .c)
  "$build/bin/tpppc" -i "$(dirname "$f")" -o "$seeds/fuzz_irfile/$b.ir" "$f" >/dev/null 2>&1
  "$build/bin/tpppc" -x -i "$(dirname "$f")" -o "$work/$b.x.ir" "$f" >/dev/null 2>&1 &&
    cp "$work/$b.x.ir" "$seeds/fuzz_irfile/"
done
# Linked programs with debug records and tables, and the same as S-records
# and Intel hex lines, for the loader.
want fuzz_loader && for f in tests/pipeline/start.s toolchain/assembler/tests/golden/*.s; do
  [ -f "$f" ] || continue
  b=$(basename "$f" .s)
  (cd "$work" && "$build/bin/tappc" -xx -o "$b.o" "$src/$f" >/dev/null 2>&1 &&
    "$build/bin/tlppc" -b .text=0x1000 -o "$b.out" "$b.o" >/dev/null 2>&1 &&
    cp "$b.out" "$seeds/fuzz_loader/" && cp "$b.o" "$seeds/fuzz_loader/")
done
# Programs built for debugging, for the debug reader.
want fuzz_debuginfo && sh "$src/fuzz/debugseeds.sh" "$build/bin" "$src" "$seeds/fuzz_debuginfo" >/dev/null 2>&1
printf 'S00600004844521B\nS1130000285F245F2212226A000424290008237C2A\nS9030000FC\n' > "$seeds/fuzz_loader/s.srec"
printf ':10010000214601360121470136007EFE09D2190140\n:00000001FF\n' > "$seeds/fuzz_loader/i.hex"
rm -rf "$work"
for t in tevcmd printf ini tqf lineeng session; do cp fuzz/seeds/$t/* "$seeds/fuzz_$t/" 2>/dev/null; done
cp fuzz/seeds/session/* "$seeds/fuzz_ini/"
for f in $(git ls-files '*.c' 2>/dev/null); do
  [ "$(stat -c %s "$f")" -lt 32768 ] && cp "$f" "$seeds/fuzz_csource/$(echo "$f" | tr / _)"
done
cp fuzz/seeds/tevcmd/* "$seeds/fuzz_cmdfile/"
cat fuzz/seeds/tevcmd/* > "$seeds/fuzz_cmdfile/all.cmd"
for t in "${targets[@]}"; do
  [ -d "fuzz/regress/$t" ] && cp fuzz/regress/$t/* "$seeds/$t/" 2>/dev/null
done

# The regression fixtures first: each must run clean.
status=0
# Leaks are findings too: a target that keeps what one input made grows over
# a run until it is killed. What the desktop libraries keep is left out, as
# in the sanitized suite.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$src/platform/winapi/display/lsan.supp:print_suppressions=0
# Headless whatever DISPLAY says: a message box would wait for a click.
export TQ_DISPLAY=none
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  if [ -d "fuzz/regress/$t" ] && [ -n "$(ls -A "fuzz/regress/$t")" ]; then
    if ! "$build/fuzz/$t" -runs=0 "$src"/fuzz/regress/$t/* >"$build/$t.regress.log" 2>&1; then
      echo "fuzz: $t: a regression fixture fails (see $build/$t.regress.log)"
      status=1
    fi
  fi
done

# One target's run; its verdict goes to $build/$t.verdict.
fuzzone() {
  local t=$1 corpus=$build/corpus/$1 rc execs
  mkdir -p "$corpus" "$build/artifacts/$t"
  "$build/fuzz/$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" >"$build/$t.log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1)
  if [ $rc -ne 0 ]; then
    { echo "fuzz: $t: FAILED after ${execs:-?} executions (exit $rc; log $build/$t.log)"
      grep -m3 -E 'ERROR|runtime error|deadly signal|timeout' "$build/$t.log"; } >"$build/$t.verdict"
    return 1
  fi
  echo "fuzz: $t: ${execs:-?} executions in ${seconds} s, no crash" >"$build/$t.verdict"
}

running=0
for t in "${targets[@]}"; do
  fuzzone "$t" &
  running=$((running + 1))
  if [ $running -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
for t in "${targets[@]}"; do
  cat "$build/$t.verdict"
  grep -q FAILED "$build/$t.verdict" && status=1
done
exit $status
