#!/usr/bin/env bash
# Fails when the tool chain uses anything of the debugger, or when the
# debugger's folders do not point one way. The layers, lowest first:
# api/contract (the extension API's headers, over the platform layer alone),
# sim, model, command, help (the help word tables), frame (the services the
# views stand on), views, api (the exported API's functions) and app (the
# main program and window) on top. Unit tests are programs over the whole
# debugger and are not checked; a probe tool lies in the probe/ folder of the
# highest layer it links.
#  - includes: a file may include headers of its own layer or lower ones;
#  - links: a library of a folder links no library of a higher layer and no
#    library that links it back, a program of a folder (a probe tool) links
#    no library of a higher layer, and no CMakeLists.txt lets the linker
#    repeat libraries (LINK_INTERFACE_MULTIPLICITY) to hide a cycle;
#  - outside: the extension modules (extensions/, widgets/) include and link
#    of the debugger only its contract and the in-window menu bar;
#  - writes: no file above command/ writes the engine's records.
# usage: layering_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
status=0
# A check whose awk or grep breaks must not pass as finding nothing.
broken() { echo "the check of $1 did not run"; status=1; }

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
# A path's layer is its first folder's, but for the contract below all.
levels='function layer(p,  q) {
    if (p ~ /^api\/contract(\/|$)/) return lv["api/contract"]
    split(p, q, "/"); return (q[1] in lv) ? lv[q[1]] : -99
  }
  BEGIN { lv["api/contract"] = -1; lv["sim"] = 0; lv["model"] = 1; lv["command"] = 2; lv["help"] = 3
    lv["frame"] = 4; lv["views"] = 5; lv["api"] = 6; lv["app"] = 7 }'
order='api/contract < sim < model < command < help < frame < views < api < app'
folders="sim model command help frame views api app"

includes=$(find $folders \( -path "*/tests" -o -path "*/probe" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sort |
  xargs awk "$levels"'
    /^[ \t]*#[ \t]*include[ \t]+"[a-z]+\/[^"]+"/ {
      h = $0; sub(/^[^"]*"/, "", h); sub(/".*$/, "", h)
      if (layer(h) > layer(FILENAME)) print "debugger/" FILENAME ": " h
    }') || broken includes
if [ -n "$includes" ]; then
  echo "A lower layer includes a higher one ($order):"
  echo "$includes"
  status=1
fi

# The libraries and programs each folder defines take its layer; then every
# link of a library or a program to a library must go down or sideways, and
# no two libraries may reach each other.
buildfiles=$(for f in $folders api/contract; do [ -f $f/CMakeLists.txt ] && echo $f/CMakeLists.txt; done)
links=$(awk "$levels"'
  { text[FILENAME] = text[FILENAME] " " $0 }
  END {
    for (file in text) {
      t = text[file]
      while (match(t, /add_library\([A-Za-z0-9_]+/)) {
        name = substr(t, RSTART + 12, RLENGTH - 12); t = substr(t, RSTART + RLENGTH)
        if (t !~ /^[ \t]+ALIAS/) level[name] = layer(file)
      }
      t = text[file]
      while (match(t, /(tq_tool|tq_program|add_executable)\([A-Za-z0-9_]+/)) {
        name = substr(t, RSTART, RLENGTH); sub(/^[^(]*\(/, "", name); t = substr(t, RSTART + RLENGTH)
        program[name] = layer(file)
      }
    }
    for (file in text) {
      t = text[file]
      while (match(t, /target_link_libraries\([^)]*\)/)) {
        call = substr(t, RSTART + 22, RLENGTH - 23); t = substr(t, RSTART + RLENGTH)
        n = split(call, w, /[ \t]+/)
        a = w[1]; if (a == "") { a = w[2] }
        if (a in program) {
          for (i = 2; i <= n; i++)
            if ((w[i] in level) && level[w[i]] > program[a])
              print "debugger/" file ": the program " a " links " w[i] " of a higher layer (move it up)"
          continue
        }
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
  }' $buildfiles) || broken links
if [ -n "$links" ]; then
  echo "The debugger's libraries link upwards or in a cycle:"
  echo "$links"
  status=1
fi

# The extension modules stand on the API's contract and the in-window menu
# bar they link (frame/childmenu.h, tevchildmenu); their tests and the
# extension bench host them and are not checked.
libraries=$(sed -n 's/.*add_library(\([A-Za-z0-9_]*\).*/\1/p' $buildfiles | sort -u | tr '\n' ' ')
outside=$(cd "$src" && for d in extensions widgets; do [ -d $d ] && echo $d; done)
if [ -n "$outside" ]; then
  modules=$(cd "$src" && find $outside \( -name tests -o -name bench \) -prune -o -type f -print | sort)
  uses=$(cd "$src" && {
    grep -HnE '^[ \t]*#[ \t]*include[ \t]+"(sim|model|command|help|frame|views|api|app)/' \
      $(grep -E '\.(cpp|h|inc)$' <<< "$modules") /dev/null |
      grep -vE '"(api/contract/[^"]+|frame/childmenu\.h)"'
    grep -E '/CMakeLists\.txt$' <<< "$modules" | xargs -r awk -v libs="$libraries" '
      BEGIN { n = split(libs, l, " "); for (i = 1; i <= n; i++) lib[l[i]] = 1 }
      { sub(/#.*/, "") }
      /target_link_libraries\(|\$<TARGET_OBJECTS:/ {
        m = split($0, w, /[ \t()<>:$]+/)
        for (i = 1; i <= m; i++)
          if ((w[i] in lib) && w[i] != "tevcontract" && w[i] != "tevchildmenu")
            print FILENAME ":" FNR ": links " w[i]
      }'
  })
  if [ -n "$uses" ]; then
    echo "An extension module uses more of the debugger than its contract (api/contract/) and frame/childmenu.h:"
    echo "$uses"
    status=1
  fi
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
# engine through the command layer's functions. Nor do they write the output
# sink's captures: they capture through the command layer's functions and
# its capture scope (command/output.h). A write is an assignment, an
# increment or an atomic store to one of these records, or a reference or
# pointer to one that is not const (a write through it would escape).
engine='runstate|stopreq|runstop|evstate|evindex|engstate|engcmd|engio|loadstate|trackstate|tgtstate|decstate|linesteps|dbgmodel|simmem|memimage|keptblocks|dcache|outstate\.(monitor|stack|command|capmsgon|capmsg|textresults)'
field='((\.|->)[A-Za-z0-9_]+|\[[^]]*\])*'
enginewrites() {
  local files
  files=$(find "$@" \( -path "*/tests" -o -path "*/probe" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
  [ -n "$files" ] || return 0
  {
    grep -HnE \
      "(^|[^A-Za-z0-9_.>])($engine)$field[[:space:]]*([-+*/%&|^]?=[^=]|<<=|>>=|\+\+|--)|(\+\+|--)[[:space:]]*($engine)[^A-Za-z0-9_]|($engine)$field\.(store|exchange|fetch_[a-z_]+)\(" $files
    grep -HnE "(&[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*|\*[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*&[[:space:]]*)($engine)$field[[:space:]]*[;,)]" $files |
      grep -vE '^[^:]*:[0-9]+:.*const[^=]*[&*][[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*='
  } | sort -t: -k1,1 -k2,2n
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
void e() { outstate.command.pos = 0; outstate.capmsgon = 1; }
void f() { Capture &c = outstate.command; RunPlan *p = &runstate.plan; }
void g() { const Capture &c = outstate.command; int n = outstate.cmdcount; outstate.cmdcount = 0; }
PLANTED
found=$(cd "$planted" && enginewrites views | cut -d: -f2 | tr '\n' ' ')
rm -rf "$planted"
if [ "$found" != "1 2 3 5 6 " ]; then
  echo "The check of engine writes found lines [$found] of the planted file, not [1 2 3 5 6 ]"
  status=1
fi
exit $status
