#!/bin/bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# beside the normal build and runs the suite there; ctest gives the
# sanitized tests the leak suppressions of the desktop libraries itself.
#   tests/sanitize.sh [CTEST ARGUMENT...]
#     SAN_BUILD  the build folder (default build-asan beside build/)
#     SAN_JOBS   build jobs (default 3), SAN_TESTS  tests run at once (default 4)
#     SAN_TARGETS  build only these targets (the whole tree takes hours on a
#                busy machine) and run only the tests whose program is one of
#                them or one of SAN_SCRIPTS (test scripts by file name)
# Exits with the build's or the suite's code: 0 when every test passed
# without a sanitizer report (a report fails its test).
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
build=${SAN_BUILD:-$src/build-asan}
jobs=${SAN_JOBS:-3}
tests=${SAN_TESTS:-4}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_SANITIZE=ON > /dev/null || exit
targets=${SAN_TARGETS:-}
if [ -n "$targets" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" -j"$jobs" --target $targets || exit
  # The tests of those programs and scripts, by name, exactly.
  select=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, os, re, sys
progs = set(sys.argv[1].split()) | set(sys.argv[2].split())
names = []
for t in json.load(sys.stdin)["tests"]:
    cmd = [os.path.basename(w) for w in t.get("command") or []]
    if cmd and cmd[0] in ("bash", "sh") and len(cmd) > 1: cmd = cmd[1:]
    if cmd and cmd[0] in progs: names.append(re.escape(t["name"]))
print("^(" + "|".join(names) + ")$" if names else "^$")' "$targets" "${SAN_SCRIPTS:-}") || exit
  set -- -R "$select" "$@"
else
  cmake --build "$build" -j"$jobs" || exit
fi
# The instrumented frames are many times the size of the normal build's
# (a recursive walk of the parser: 3.5 KB a level against 192 bytes), so the
# deepest input the tools accept needs more than the usual 8 MB of stack.
ulimit -s 131072 2>/dev/null || ulimit -s unlimited
# Stop at the first report, with the place it came from.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j"$tests" --output-on-failure "$@"
