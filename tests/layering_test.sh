#!/usr/bin/env bash
# Fails when the tool chain uses anything of the debugger, or when the
# debugger's folders do not point one way. The layers, lowest first: sim,
# model, command, help (the help word tables), frame (the services the views
# stand on), views, api (the exported API's functions) and app (the main
# program and window) on top. Unit tests and probe tools are programs over
# the whole debugger and are not checked.
#  - includes: a file may include headers of its own layer or lower ones;
#  - links: a library of a folder links no library of a higher layer and no
#    library that links it back, and no CMakeLists.txt lets the linker
#    repeat libraries (LINK_INTERFACE_MULTIPLICITY) to hide a cycle;
#  - writes: no file above command/ writes the engine's records.
# usage: layering_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
status=0

# The formats both halves share lie in formats/; the tool chain names no
# header, include folder or library of the debugger (comments aside).
toolchain=$(cd "$src" && {
  grep -rnE --include='*.cpp' --include='*.h' --include='*.inc' \
    '^[ \t]*#[ \t]*include[ \t]+"(debugger|sim|model|command|frame|views|help|api|app)/' toolchain
  grep -rnE --include=CMakeLists.txt --include='*.cmake' '/debugger|(^|[^A-Za-z0-9_])(tev[A-Za-z0-9_]*|tqsim)([^A-Za-z0-9_]|$)' toolchain |
    grep -vE '^[^:]*:[0-9]+:[ \t]*#'
})
if [ -n "$toolchain" ]; then
  echo "The tool chain uses the debugger:"
  echo "$toolchain"
  status=1
fi

cd "$src/debugger" || exit 1
levels='BEGIN { lv["sim"] = 0; lv["model"] = 1; lv["command"] = 2; lv["help"] = 3; lv["frame"] = 4
  lv["views"] = 5; lv["api"] = 6; lv["app"] = 7 }'
folders="sim model command help frame views api app"

includes=$(find $folders \( -path "*/tests" -o -path "*/probe" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sort |
  xargs awk "$levels"'
    /^[ \t]*#[ \t]*include[ \t]+"[a-z]+\/[^"]+"/ {
      h = $0; sub(/^[^"]*"/, "", h); sub(/".*$/, "", h)
      split(FILENAME, f, "/"); split(h, t, "/")
      if ((t[1] in lv) && lv[t[1]] > lv[f[1]]) print "debugger/" FILENAME ": " h
    }')
if [ -n "$includes" ]; then
  echo "A lower layer includes a higher one (sim < model < command < help < frame < views < api < app):"
  echo "$includes"
  status=1
fi

# The libraries each folder defines take its layer; then every link between
# two of them must go down or sideways, and no two may reach each other.
links=$(awk "$levels"'
  { text[FILENAME] = text[FILENAME] " " $0 }
  END {
    for (file in text) {
      split(file, f, "/"); t = text[file]
      while (match(t, /add_library\([A-Za-z0-9_]+/)) {
        name = substr(t, RSTART + 12, RLENGTH - 12); t = substr(t, RSTART + RLENGTH)
        if (t !~ /^[ \t]+ALIAS/) level[name] = lv[f[1]]
      }
    }
    for (file in text) {
      t = text[file]
      while (match(t, /target_link_libraries\([^)]*\)/)) {
        call = substr(t, RSTART + 22, RLENGTH - 23); t = substr(t, RSTART + RLENGTH)
        n = split(call, w, /[ \t]+/)
        a = w[1]; if (a == "") { a = w[2] }
        if (!(a in level)) continue
        for (i = 2; i <= n; i++) {
          b = w[i]
          if (!(b in level) || b == a) continue
          reach[a, b] = 1
          if (level[b] > level[a]) print "debugger/" file ": " a " links " b " of a higher layer"
        }
      }
    }
    for (k in level) for (a in level) for (b in level)
      if (reach[a, k] && reach[k, b]) reach[a, b] = 1
    for (a in level) for (b in level)
      if (a < b && reach[a, b] && reach[b, a]) print a " and " b " link each other"
  }' $(for f in $folders; do echo $f/CMakeLists.txt; done))
if [ -n "$links" ]; then
  echo "The debugger's libraries link upwards or in a cycle:"
  echo "$links"
  status=1
fi

# The source tree's build files: the top level's, cmake/ and the folders it
# adds (a build folder inside the tree is none of them).
repeat=$(cd "$src" && grep -l LINK_INTERFACE_MULTIPLICITY CMakeLists.txt;
  grep -rl --include=CMakeLists.txt --include='*.cmake' LINK_INTERFACE_MULTIPLICITY cmake \
    $(sed -n 's/^add_subdirectory(\([^) ]*\).*/\1/p' CMakeLists.txt))
if [ -n "$repeat" ]; then
  echo "LINK_INTERFACE_MULTIPLICITY would hide a cycle of libraries:"
  echo "$repeat"
  status=1
fi
# Above command/ nothing writes the engine's state: the windows and the
# extension API stop through AskStop, run through run requests and tell the
# engine through the command layer's functions. A write is an assignment,
# an increment or an atomic store to one of the engine's records.
engine='runstate|stopreq|runstop|evstate|evindex|engstate|engcmd|engio|loadstate|trackstate|tgtstate|decstate|linesteps|dbgmodel|simmem|memimage|keptblocks|dcache'
field='((\.|->)[A-Za-z0-9_]+|\[[^]]*\])*'
enginewrites() {
  find "$@" \( -path "*/tests" -o -path "*/probe" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
    sort | xargs -r grep -HnE \
      "(^|[^A-Za-z0-9_.>])($engine)$field[[:space:]]*([-+*/%&|^]?=[^=]|<<=|>>=|\+\+|--)|(\+\+|--)[[:space:]]*($engine)[^A-Za-z0-9_]|($engine)$field\.(store|exchange|fetch_[a-z_]+)\("
}
above=$(for d in frame views app api; do [ -d "$d" ] && echo "$d"; done)
writes=$(enginewrites $above)
if [ -n "$writes" ]; then
  echo "Above command/ a file writes the engine's state (ask through command/ instead):"
  echo "$writes"
  status=1
fi
# The check finds a planted write of each form, and no read.
planted=$(mktemp -d)
mkdir "$planted/views"
cat >"$planted/views/planted.cpp" <<'PLANTED'
void a() { runstate.plan.stepover = 0; }
void b() { stopreq.stopflag.store(1); }
void c() { ++runstate.stepcount; evstate.changed |= 1; }
void d() { if (runstate.running == 1 || runstate.inrun != 0) f(runstate.plan.countsteps); }
PLANTED
found=$(cd "$planted" && enginewrites views | cut -d: -f2 | tr '\n' ' ')
rm -rf "$planted"
if [ "$found" != "1 2 3 " ]; then
  echo "The check of engine writes found lines [$found] of the planted file, not [1 2 3 ]"
  status=1
fi
exit $status
