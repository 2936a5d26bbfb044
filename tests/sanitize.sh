#!/bin/bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# beside the normal build and runs the suite there; ctest gives the
# sanitized tests the leak suppressions of the desktop libraries itself.
#   tests/sanitize.sh [CTEST ARGUMENT...]
#     SAN_BUILD  the build folder (default build-asan beside build/)
#     SAN_JOBS   build jobs (default 3), SAN_TESTS  tests run at once (default 4)
# Exits with the build's or the suite's code: 0 when every test passed
# without a sanitizer report (a report fails its test).
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
build=${SAN_BUILD:-$src/build-asan}
jobs=${SAN_JOBS:-3}
tests=${SAN_TESTS:-4}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_SANITIZE=ON > /dev/null || exit
cmake --build "$build" -j"$jobs" || exit
# The instrumented frames are many times the size of the normal build's
# (a recursive walk of the parser: 3.5 KB a level against 192 bytes), so the
# deepest input the tools accept needs more than the usual 8 MB of stack.
ulimit -s 131072 2>/dev/null || ulimit -s unlimited
# Stop at the first report, with the place it came from.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j"$tests" --output-on-failure "$@"
