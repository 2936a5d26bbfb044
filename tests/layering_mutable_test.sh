#!/usr/bin/env bash
# The tools' state lives in their run records (the assembler's AsmRun, the
# parser's ParseRun): a file-scope or static variable that a run writes is
# state the next run in the same process (a fuzz target, the tests) would
# inherit. Each tool's mutable variables are counted from the symbol tables
# of its built objects and held to a ceiling per tool, today's count, so
# that none is added.
#
# What counts: every object symbol a library defines in a writable data
# section (.data, .bss, the thread-local .tdata and .tbss, and their
# subsections such as .data.rel.local), whether global, file-local or a
# function's static. Left out: .data.rel.ro (constant tables that hold
# addresses, read-only once relocated), the guard variables of function
# statics (_ZGV..., the compiler's; the static they guard is counted), the
# compiler's personality reference (DW.ref.__gxx_personality_v0) and the
# streams' initialiser (std::__ioinit). A table declared without const lands
# in .data and counts: declare it const.
#
# With CC given, a copy of the parser's library gets a planted mutable
# variable, which the check must report by name.
# usage: layering_mutable_test.sh BUILDDIR [CC]
set -u
build=$(cd "$1" && pwd)
cc=${2:-}
status=0

# Tool, its objects (a library, or the folder of a program's objects that
# has none) under the build folder, and the ceiling, one line each. The
# parser's, the generator's and the optimizer's one is the current-run
# pointer.
ceilings="tqasm lib/libtqasm.a 11
tqparser lib/libtqparser.a 1
tqgen lib/libtqgen.a 1
tqoptimizer lib/libtqoptimizer.a 1
tqdriver lib/libtqdriver.a 6
tlppc toolchain/link/CMakeFiles/tlppc.dir 2"

# The mutable variables of an archive or of a folder's objects: "member
# name" lines. objdump reads each member's own symbol table (nm would show
# an LTO member's global names only, through the plugin: the assembler's
# objects carry their plain code too for this, -ffat-lto-objects).
mutables() {
  local what=$1
  [ -d "$what" ] && what=$(ls -d "$what"/*.o)
  # shellcheck disable=SC2086
  objdump -t $what 2>/dev/null | awk '
    /^[^ ]+:[ \t]+file format / { m = $1; sub(/:$/, "", m); sub(/^.*\//, "", m); next }
    {
      # ADDRESS FLAGS... SECTION<TAB>SIZE NAME: an object (O) of a section.
      if (split($0, half, "\t") < 2) next
      n = split(half[1], w, " ")
      if (n < 3 || w[n - 1] != "O") next
      sec = w[n]
      k = split(half[2], v, " ")
      name = v[k]
      if (sec !~ /^\.(data|bss|tdata|tbss)(\.|$)/ || sec ~ /^\.data\.rel\.ro/) next
      # Guard variables, and what a sanitized build adds beside each global
      # (its one-definition marks): no state of the tool.
      if (name ~ /^_ZGV/ || name ~ /^DW\.ref\./ || name == "_ZStL8__ioinit" || name ~ /^__odr_asan\./) next
      print m, name
    }'
}

# Prints what the tools under DIR break, one line each.
check() {
  local dir=$1 tool objects ceiling found n
  while read -r tool objects ceiling; do
    if [ ! -e "$dir/$objects" ]; then
      echo "missing: $dir/$objects (build the tool chain first)"
      continue
    fi
    found=$(mutables "$dir/$objects")
    n=$(grep -c . <<<"$found")
    if [ "$n" -gt "$ceiling" ]; then
      echo "$tool: $n mutable file-scope or static variables, ceiling $ceiling:"
      c++filt <<<"$found" | sed 's/^/  /'
    fi
  done <<<"$ceilings"
}

problems=$(check "$build")
if [ -n "$problems" ]; then
  echo "A tool library holds more mutable variables than its ceiling: move the new state into the tool's run record"
  echo "$problems"
  status=1
fi

# Planted: a counter at file scope and a function's static in a copy of the
# parser's library.
if [ -n "$cc" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  while read -r tool objects ceiling; do
    mkdir -p "$work/$(dirname "$objects")"
    cp -r "$build/$objects" "$work/$objects"
  done <<<"$ceilings"
  printf 'static int plantedcount;\nint plantedstep(void) { static int plantedcalls; plantedcalls++; return ++plantedcount; }\n' >"$work/planted.c"
  if ! "$cc" -c -o "$work/planted.o" "$work/planted.c"; then
    echo "cannot compile the planted object with $cc"
    exit 1
  fi
  ar r "$work/lib/libtqparser.a" "$work/planted.o" 2>/dev/null
  found=$(check "$work")
  for want in "  planted.o plantedcount" "  planted.o plantedcalls."; do
    if ! grep -qF -- "$want" <<<"$found"; then
      echo "the planted variable was not caught: $want"
      echo "the check found:"
      echo "$found"
      status=1
    fi
  done
fi
exit $status
