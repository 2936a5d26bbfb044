#!/usr/bin/env bash
# The layering test catches what it is for: in a copy of the debugger's and
# the extension modules' sources, each row plants one include or link against
# the levels and the test must fail naming it; the copy as it is must pass.
# With SHARE and SHARES, only the rows whose number (from 0) leaves SHARE
# over SHARES are planted: each run of the check takes seconds, and the
# suite runs the rows in shares.
# usage: layering_planted_test.sh SOURCE_DIR [SHARE SHARES]
set -u
src=$(cd "$1" && pwd)
share=${2:-0}
shares=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
cp -r "$src/debugger" "$src/extensions" "$src/widgets" "$work/tree/"
rm -rf "$work/tree/debugger/build"
echo 'add_subdirectory(debugger)' > "$work/tree/CMakeLists.txt"
if ! out=$(bash "$src/tests/layering_test.sh" "$work/tree" 2>&1); then
  echo "the untouched copy fails:"
  echo "$out"
  exit 1
fi

# FILE (under debugger/) | line appended to it | what the test must name
status=0
row=-1
while IFS='|' read -r file line expect; do
  case "$file" in '' | '#'*) continue ;; esac
  row=$((row + 1))
  [ $((row % shares)) -eq "$share" ] || continue
  planted="$work/tree/debugger/$file"
  cp "$planted" "$work/saved"
  echo "$line" >> "$planted"
  if out=$(bash "$src/tests/layering_test.sh" "$work/tree" 2>&1); then
    echo "not caught: $line in debugger/$file"
    status=1
  elif ! grep -qF -- "$expect" <<< "$out"; then
    echo "caught, but without \"$expect\":"
    echo "$out"
    status=1
  fi
  cp "$work/saved" "$planted"
done <<'ROWS'
frame/gui.cpp|#include "views/viewsvc.h"|debugger/frame/gui.cpp: views/viewsvc.h
frame/uisvc.cpp|#include "app/mainframe.h"|debugger/frame/uisvc.cpp: app/mainframe.h
frame/links.h|#include "api/apinames.h"|debugger/frame/links.h: api/apinames.h
views/refresh.cpp|#include "app/exthost.h"|debugger/views/refresh.cpp: app/exthost.h
api/apirest.cpp|#include "app/mainframe.h"|debugger/api/apirest.cpp: app/mainframe.h
help/helpwords.cpp|#include "frame/gui.h"|debugger/help/helpwords.cpp: frame/gui.h
command/runloop.cpp|#include "frame/gui.h"|debugger/command/runloop.cpp: frame/gui.h
frame/CMakeLists.txt|target_link_libraries(tevframe PUBLIC tevviews)|tevframe links tevviews of a higher layer
views/CMakeLists.txt|target_link_libraries(tevviews PUBLIC tevgui)|tevviews links tevgui of a higher layer
api/CMakeLists.txt|target_link_libraries(tevapi PUBLIC tevgui)|tevapi links tevgui of a higher layer
api/contract/tevapi.h|#include "model/program.h"|debugger/api/contract/tevapi.h: model/program.h
api/contract/apirecords.h|#include "sim/simhost.h"|debugger/api/contract/apirecords.h: sim/simhost.h
api/contract/CMakeLists.txt|target_link_libraries(tevcontract INTERFACE tevmodel)|tevcontract links tevmodel of a higher layer
model/CMakeLists.txt|target_link_libraries(isaprobe PRIVATE tevgui)|the program isaprobe links tevgui of a higher layer
sim/CMakeLists.txt|tq_tool(simprobe probe.cpp) target_link_libraries(simprobe PRIVATE tevmodel)|the program simprobe links tevmodel
../extensions/kit/kit.h|#include "frame/gui.h"|extensions/kit/kit.h:
../widgets/display/frame.cpp|#include "model/callbacks.h"|widgets/display/frame.cpp:
../extensions/awareness/CMakeLists.txt|target_link_libraries(kernavo PRIVATE tevgui)|extensions/awareness/CMakeLists.txt:
../widgets/display/CMakeLists.txt|tq_module(w GRAPHICS $<TARGET_OBJECTS:tevmodel>)|links tevmodel
ROWS
exit $status
