#!/usr/bin/env bash
# The block runners are made in named places only. A runner is the block
# runner's code (debugger/sim/blockrunner.h) made for one stop type; a file
# that includes that header can make one by accident (a lambda or a new stop
# passed to runkeptwhile), a copy of the whole runner that no one meant.
# Only these files compile the runner's code, each making its runners by
# explicit instantiation:
#   debugger/sim/blockrun.cpp        decoderun's (the simulator's own)
#   debugger/command/gorunners.cpp   a go's (the run loop's and the lines')
#   debugger/sim/tests/sim_test.cpp  the simulator's tests'
# Checked two ways:
#  - includes: no other source or header of the tree includes blockrunner.h;
#  - objects: no other member of the built libraries (nm over LIBDIR, which
#    a header that includes it by some other way would show) defines a
#    runkeptwhile or runpageblocks;
# and each allowed file holds an explicit instantiation.
# usage: layering_runners_test.sh SOURCE_DIR LIBDIR
set -u
src=$(cd "$1" && pwd)
libdir=$(cd "$2" && pwd)
status=0
allowed="debugger/sim/blockrun.cpp debugger/command/gorunners.cpp debugger/sim/tests/sim_test.cpp"

# Every folder of the tree but build folders (those with a CMakeCache.txt).
folders=$(cd "$src" && for d in */; do [ -f "$d/CMakeCache.txt" ] || echo "${d%/}"; done)
includers=$(cd "$src" && grep -rlE --include='*.cpp' --include='*.h' --include='*.inc' \
  '^[ \t]*#[ \t]*include[ \t]*[<"]([^">]*/)?blockrunner\.h[">]' $folders | sort)
[ -n "$includers" ] || { echo "the check of the includes did not run (no file includes blockrunner.h)"; status=1; }
for f in $includers; do
  case " $allowed " in
    *" $f "*) ;;
    *) echo "includes the block runner's code, which only the files that make the runners may: $f"; status=1 ;;
  esac
done
for f in $allowed; do
  [ -f "$src/$f" ] && grep -qE '^template uint32_t runkeptwhile<' "$src/$f" ||
    { echo "makes no runner by explicit instantiation: $f"; status=1; }
done

# nm -A -P: "lib.a[member.o]: NAME TYPE VALUE SIZE"; a runner's names hold
# these (mangled: 12runkeptwhile, 13runpageblocks).
# (Only the archives that hold such a name at all are read.)
makers=$(for a in $(grep -lE 'runkeptwhile|runpageblocks' "$libdir"/lib*.a); do nm -A -P --defined-only "$a" 2>/dev/null; done |
  awk '$2 ~ /runkeptwhile|runpageblocks/ && match($1, /\[[^]]*\]:$/) { print substr($1, RSTART + 1, RLENGTH - 3) }' | sort -u)
[ -n "$makers" ] || { echo "the check of the objects did not run (no runner in $libdir)"; status=1; }
for o in $makers; do
  case " $allowed " in
    *"/${o%.o} "*) ;;
    *) echo "a runner is made in $o, outside the files that make the runners"; status=1 ;;
  esac
done

if [ $status -ne 0 ]; then
  echo "Make a runner in one of: $allowed (explicit instantiation of runkeptwhile), and call it through a declaration."
fi
exit $status
