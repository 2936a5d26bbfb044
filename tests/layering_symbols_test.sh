#!/usr/bin/env bash
# The debugger's layers as the linker sees them: the includes and the
# CMakeLists.txt (layering_test.sh) do not show an include spelt another
# way, a hand-written extern or a name that two layers define and the link
# takes from whichever comes first. Here every library of a layer's folder
# (the add_library names of its CMakeLists.txt, built into LIBDIR) is read
# with nm:
#  - up: an undefined name of a library must not be defined (strongly) by a
#    library of a higher layer;
#  - twice: no name is defined (strongly) by libraries of two layers.
# Weak definitions (inline functions, template instances) are left out: each
# library carries its own copy. Names the platform layer, the C++ library or
# other folders define are not the debugger's and are not checked.
# Then, with CC given, the check must catch one planted case of each in a
# copy of the libraries.
# usage: layering_symbols_test.sh LIBDIR SOURCE_DIR [CC]
set -u
libdir=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
cc=${3:-}
status=0

# The layers, lowest first, as layering_test.sh counts them; the libraries
# with an archive of their own (not INTERFACE or OBJECT ones).
folders="api/contract sim model command help frame views api app"
libraries=$(cd "$src/debugger" && for f in $folders; do
  [ -f $f/CMakeLists.txt ] || continue
  grep -o 'add_library([^)]*' $f/CMakeLists.txt | sed 's/^add_library(//' |
    awk -v f="$f" '$2 != "INTERFACE" && $2 != "OBJECT" && $2 != "ALIAS" { print f, $1 }'
done)

# Prints what the libraries in DIR break, one line each.
check() {
  local dir=$1 table folder lib lv i f
  table=$(mktemp)
  while read -r folder lib; do
    [ -n "$lib" ] || continue
    if [ ! -f "$dir/lib$lib.a" ]; then
      echo "missing: $dir/lib$lib.a (build the debugger first)"
      continue
    fi
    i=0
    for f in $folders; do [ "$f" = "$folder" ] && lv=$i; i=$((i + 1)); done
    # nm -P: "NAME TYPE VALUE SIZE" under a "lib.a[member]:" line per member.
    nm -P -g "$dir/lib$lib.a" 2>/dev/null | awk -v lv="$lv" -v lib="$lib" '
      NF >= 2 && $1 !~ /:$/ {
        if ($2 == "U") print lv, lib, "U", $1
        else if ($2 ~ /^[TDBRGSCi]$/) print lv, lib, "D", $1
      }' >>"$table"
  done <<<"$libraries"
  awk -v folders="$folders" '
    BEGIN { n = split(folders, f, " "); for (i = 1; i <= n; i++) name[i - 1] = f[i] }
    $3 == "D" {
      if (($4 in deflv) && deflv[$4] != $1 && !reported[$4]++)
        print "twice: " $4 " is defined in " deflib[$4] " (" name[deflv[$4]] ") and " $2 " (" name[$1] ")"
      if (!($4 in deflv) || $1 > deflv[$4]) { deflv[$4] = $1; deflib[$4] = $2 }
      next
    }
    $3 == "U" { use[++u] = $0 }
    END {
      for (i = 1; i <= u; i++) {
        split(use[i], w, " ")
        if ((w[4] in deflv) && deflv[w[4]] > w[1] && !seen[w[2], w[4]]++)
          print "up: " w[2] " (" name[w[1]] ") needs " w[4] ", defined in " deflib[w[4]] " (" name[deflv[w[4]]] ")"
      }
    }' "$table" | sort
  rm -f "$table"
}

problems=$(check "$libdir")
if [ -n "$problems" ]; then
  echo "A library of the debugger reaches a higher layer through the linker ($folders, lowest first):"
  echo "$problems"
  status=1
fi

# Planted: the simulator's library needs a name of the views' installer,
# and the program model and the views both define one name.
if [ -n "$cc" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  while read -r folder lib; do
    [ -f "$libdir/lib$lib.a" ] && cp "$libdir/lib$lib.a" "$work/"
  done <<<"$libraries"
  printf 'extern const int tevviewsnotify;\nint plantedup(void) { return tevviewsnotify; }\n' >"$work/up.c"
  printf 'int plantedtwice = 1;\n' >"$work/twice.c"
  if ! "$cc" -c -o "$work/up.o" "$work/up.c" || ! "$cc" -c -o "$work/twice.o" "$work/twice.c"; then
    echo "cannot compile the planted objects with $cc"
    exit 1
  fi
  ar r "$work/libtqsim.a" "$work/up.o" 2>/dev/null
  ar r "$work/libtevmodel.a" "$work/twice.o" 2>/dev/null
  cp "$work/twice.o" "$work/twice2.o"
  ar r "$work/libtevviews.a" "$work/twice2.o" 2>/dev/null
  found=$(check "$work")
  for want in "up: tqsim (sim) needs tevviewsnotify, defined in tevviews (views)" \
    "twice: plantedtwice is defined in tevmodel (model) and tevviews (views)"; do
    if ! grep -qxF -- "$want" <<<"$found"; then
      echo "the planted case was not caught: $want"
      echo "the check found:"
      echo "$found"
      status=1
    fi
  done
fi
exit $status
