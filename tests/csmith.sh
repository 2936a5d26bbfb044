#!/bin/bash
# Generated C programs against the cross gcc: csmith makes a program from
# each seed under one of the profiles below (with a zero-width field between
# two bit fields in a row of a union, see UNIONS below); a program is kept
# when the cross gcc takes it as strict C89 (-std=c89 -pedantic-errors) and
# its reference run (gcc -O0 under qemu-ppc) ends within REF_SECONDS (default
# 3) seconds of processor time. Each kept program is then built with tqppc
# eleven ways (see VARIANTS: as it is, -no, +debug, +debug -no; -p-ns -p-sr:
# no register sharing and no strength reduction; vle and vle-no: every
# function VLE code, through the header tests/pipeline/vle.h and the
# generator's -m; switches: plain char unsigned, the parser's register
# allocation, local order, constant propagation and const replacement
# switches, the generator's constants mode, split sections, frame and .bss
# switches and the optimizer without its reordering pass; strict: -sa, which
# also puts no const object's value in, with -c99 for the // comments of
# csmith's header; all nine with -p-rb: bit fields from the most significant
# bit, as the reference lays them out; and as it is and -no without -p-rb,
# when no union holds bit fields, the one place where the order of the bits
# shows), linked with the start-up code and run on the simulator; its
# printed text (the checksum) and main's result must be the reference's.
# None of these switches changes what the program means: its plain chars
# only name things and spell formats.
#
# Profiles (-p; a list takes seed N's profile from place N modulo its length):
#   base      no volatiles; consts and const pointers as csmith makes them
#   volatile  volatiles and volatile pointers
#   swarm     each of csmith's feature switches drawn on or off per seed
#   swarmsize the switches and the size limits drawn per seed
#   noconsts  no consts, no volatile pointers: the seeds that ctest names
#   large     no volatiles; 12 functions, blocks 4 deep of 6 statements:
#             register pressure
#   deep      no volatiles; 6 functions, blocks 8 deep of 5 statements
#   flat      no pointers, which the strict C89 filter keeps more often in
#             big programs; 12 functions, blocks 5 deep of 6 statements:
#             functions over 32 KB of code (with more, csmith often gives up
#             or takes minutes, and only its small programs are kept)
# What a swarm drew is written with the seed (in WORK and with -k as
# SEED.opts) and shown with every difference.
#
#   tests/csmith.sh [-b BUILD] [-j JOBS] [-w WORK] [-k DIR] [-g] [-x SEEDS] [-p PROFILES] SEEDS...
#     (options before the seeds)
#     SEEDS     seeds (N) or ranges of seeds (A-B); -n COUNT: COUNT seeds from
#               a random start
#     -b BUILD  the build folder (default: build beside this script's folder)
#     -j JOBS   programs at once (default 1)
#     -w WORK   where the programs are made; what differs or is refused stays
#               there (default: a new temporary folder)
#     -k DIR    write each kept program to DIR/SEED.c and its reference
#               output to DIR/SEED.ref (the text, then "exit STATUS")
#     -g        generate and keep only: no tqppc builds (use with -k)
#     -x SEEDS  seeds whose difference or refusal is known: reported as
#               known, not counted as a failure
#     -p PROFILES  comma-separated (default base,volatile,swarm,swarmsize)
# Prints, for each profile and in all: generated, kept, compiled by tqppc,
# matched, differing (with seed and build; a build that matches when made
# again with only the parser's -cu added differs by the dialect's documented
# comparison of two constants of different signedness and is counted as
# documented; every other difference is a failure), refused by tqppc (with
# its message; those of a limit that docs/toolchain.md names are counted as
# documented), and exits 1 when a program differs or is refused (unless known
# or documented), 77 when csmith, the cross gcc or qemu-ppc is missing.
#
# The programs need a few headers and a small run-time file that the suite
# does not ship: tests/csmith/include (stdint.h and the like, for both
# compilers), tests/csmith/output.c (printf into the buffer out_text,
# out_len bytes; memcpy, memset, strcmp; the reference's start-up code) and
# tests/csmith/nofloat.s (the floating-point routines, never called). A kept
# program is built for the simulator as:
#   tqppc -p-rb -iINC -i/usr/include/csmith SEED.c
#   tlppc -o p.out -booke -b .sconst=4 -b .text=0x20000 -b .data=0x100000 \
#         start.o jrtab.o nofloat.o output.o SEED.o
# and run from _start with r1=0x1000000 until the start-up code's stop word.
# A VLE build links vjrtab.o in place of jrtab.o, the run-time file built as
# VLE code, and adds
# -b .vtext=0x80000 -vle .vtext, where the simulator starts decoding VLE.
# (.sconst holds the const objects: at 0 the first would be a null pointer.
# The code reaches it with 16 bits: it must end below 0x8000, and the code
# starts well above, so that a pool too big to reach is refused as the
# documented limit it is, not as sections that overlap.)
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
build=$src/build
jobs=1
work=
keep=
genonly=0
known=" "
count=0
seeds=()
profiles=base,volatile,swarm,swarmsize
# What every profile keeps off: the dialect's long long has 32 bits, and
# csmith's packing pragma is not C89.
FIXED=(--no-longlong --no-math64 --no-packed-struct --no-argc)
SIZES=(--max-funcs 4 --max-block-depth 3 --max-expr-complexity 8)
# The feature switches a swarm draws: each on or off with even odds.
SWITCHES=(arrays bitfields comma-operators compound-assignment consts divs embedded-assigns pre-incr-operator
  pre-decr-operator post-incr-operator post-decr-operator unary-plus-operator jumps int8 uint8 muls pointers
  structs unions volatiles volatile-pointers const-pointers global-variables arg-structs return-structs
  arg-unions return-unions vol-struct-union-fields const-struct-union-fields addr-taken-of-locals)
REF_SECONDS=${REF_SECONDS:-3}
SIM_STEPS=2000000000
VLE="-p-h$src/tests/pipeline/vle.h -g-m"
TOOL_SWITCHES="-p-u -p-a5 -p-s -p-ku -p-cp -p-nc -g-cm7 -g-sf -g-cf -g-bss -o-dp2"
# A build whose name holds "vle" is linked as VLE code (see variant).
VARIANTS=("default:-p-rb" "no:-no -p-rb" "debug:+debug -p-rb" "debug-no:+debug -no -p-rb"
  "nsr:-p-ns -p-sr -p-rb" "vle:$VLE -p-rb" "vle-no:$VLE -no -p-rb" "switches:$TOOL_SWITCHES -p-rb"
  "strict:-p-sa -p-c99 -p-a2 -p-rb" "lsb:" "lsb-no:-no")
VLE_AT=0x80000
# Refusals that are the dialect's documented limits (docs/toolchain.md): a
# physical line of more than 20,477 characters, a logical one of more than
# 16,384, and a constant pool that no placement brings within the 16 bits
# that reach it.
DOCUMENTED='tpppc [^ ]* (logical )?line too long$|link: tlppc: .*no placement of section \.sconst \([0-9]+ bytes\) brings its offset'
# The dialect lays out the bit fields of a union in a row, as in a structure
# (docs/toolchain.md), where the reference starts each at the same bit: an
# unnamed zero-width field between two of them closes the unit, so that the
# next starts again at the union's first bit. It changes nothing in the
# reference's layout.
UNIONS='/^union [A-Za-z_0-9]+ \{$/ { inu = 1; prev = 0; print; next }
  inu && /^\};/ { inu = 0 }
  inu { if (match($0, /: *[0-9]+;/)) { w = substr($0, RSTART + 1) + 0; if (w > 0 && prev) print "   signed : 0;"; prev = w > 0 } else prev = 0 }
  { print }'
# The retry that makes two constants of different signedness compare as C
# has it, and changes nothing else.
STRICT="-p-cu"

expand() {   # N or A-B: the seeds, one a line
  case $1 in
    *-*) seq "${1%-*}" "${1#*-}" ;;
    *) echo "$1" ;;
  esac
}

if [ "${1:-}" = "--one" ]; then mode=one; shift; else mode=run; fi
while getopts "b:j:w:k:gx:n:p:" o; do
  case $o in
    b) build=$(cd "$OPTARG" && pwd) || exit 2 ;;
    j) jobs=$OPTARG ;;
    w) work=$OPTARG ;;
    k) keep=$OPTARG ;;
    g) genonly=1 ;;
    x) for s in $OPTARG; do known+="$(expand "$s" | tr '\n' ' ')"; done ;;
    n) count=$OPTARG ;;
    p) profiles=$OPTARG ;;
    *) sed -n '/^#   tests/,/^# Prints/p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# One seed runs in a process of its own, which gets the build from its parent.
[ $mode = one ] && build=${CSMITH_BUILD:-$build}

bin=$build/bin
inc=$here/csmith/include
csinc=/usr/include/csmith
gcc=(powerpc-linux-gnu-gcc -std=c89 -fsigned-char -nostdinc -isystem "$inc" -isystem /usr/include/csmith -fno-builtin)

# The csmith options of seed S under profile P, one a line.
options() {
  local s=$1 p=$2 f
  printf '%s\n' "${FIXED[@]}"
  case $p in
    base) printf '%s\n' --no-addr-taken-of-locals --no-volatiles --no-volatile-pointers "${SIZES[@]}" ;;
    volatile) printf '%s\n' --no-addr-taken-of-locals --volatiles --volatile-pointers "${SIZES[@]}" ;;
    # The profile of the seeds that the suite's regression tests name.
    noconsts) printf '%s\n' --no-addr-taken-of-locals --no-consts --no-const-pointers --no-volatile-pointers "${SIZES[@]}" ;;
    large) printf '%s\n' --no-addr-taken-of-locals --no-volatiles --no-volatile-pointers --max-funcs 12 \
      --max-block-depth 4 --max-block-size 6 --max-expr-complexity 10 ;;
    deep) printf '%s\n' --no-addr-taken-of-locals --no-volatiles --no-volatile-pointers --max-funcs 6 \
      --max-block-depth 8 --max-block-size 5 --max-expr-complexity 12 ;;
    flat) printf '%s\n' --no-addr-taken-of-locals --no-pointers --no-volatile-pointers --max-funcs 12 \
      --max-block-depth 5 --max-block-size 6 --max-expr-complexity 10 ;;
    swarm | swarmsize)
      RANDOM=$s
      for f in "${SWITCHES[@]}"; do
        # csmith takes no --global-variables: they are on unless switched off.
        if [ $((RANDOM % 2)) = 1 ]; then echo "--no-$f"; elif [ $f != global-variables ]; then echo "--$f"; fi
      done
      if [ $p = swarm ]; then printf '%s\n' "${SIZES[@]}"; return; fi
      local funcs=(2 4 6) depth=(2 3 4) expr=(4 8 12) ptr=(1 2 3) fields=(3 6 10) dims=(1 2 3)
      printf '%s\n' --max-funcs ${funcs[RANDOM % 3]} --max-block-depth ${depth[RANDOM % 3]} \
        --max-expr-complexity ${expr[RANDOM % 3]} --max-pointer-depth ${ptr[RANDOM % 3]} \
        --max-struct-fields ${fields[RANDOM % 3]} --max-array-dim ${dims[RANDOM % 3]} ;;
    *) echo "csmith.sh: no profile $p (base, volatile, swarm, swarmsize, noconsts, large, deep, flat)" >&2; return 1 ;;
  esac
}

# Builds p.c of the current folder one way in the folder NAME (tqppc
# FLAGS) and runs it; prints nothing when it gives the reference's text and
# result, else "refused NAME MESSAGE" or "NAME: WHAT".
variant() {
  local name=$1 flags=$2 out text len hex
  mkdir -p "$name" && cp p.c "$name/p.c" && cd "$name" || exit 1
  if ! "$bin/tqppc" $flags "-i$inc" "-i$csinc" p.c >msg 2>&1 || [ ! -f p.o ]; then
    echo "refused $name: $(grep -v '^p.c:$' msg | head -1)"; return
  fi
  # A VLE build's code lies in .vtext from VLE_AT on, where the simulator
  # decodes VLE, and its switches go through the VLE c_jrtab.
  # Its run-time file is VLE code too: a return from Book E code drops the
  # low bits of a VLE return address.
  local layout=(-booke) jrtab=jrtab.o output=output.o vle=0xffffffff
  if [[ $name == *vle* ]]; then layout=(-b .vtext=$VLE_AT -vle .vtext) jrtab=vjrtab.o output=voutput.o vle=$VLE_AT; fi
  if ! "$bin/tlppc" -o p.out "${layout[@]}" -b .sconst=4 -b .text=0x20000 -b .data=0x100000 -m p.map \
    "$work/start.o" "$work/$jrtab" "$work/nofloat.o" "$work/$output" p.o >msg 2>&1; then
    echo "refused $name: link: $(head -1 msg)"; return
  fi
  text=$(awk '$2 == "_out_text" { print $1 }' p.map)
  len=$(awk '$2 == "_out_len" { print $1 }' p.map)
  out=$(timeout 600 "$build/tools/isaprobe" run -v $vle -n $SIM_STEPS -m "0x$len,4" -m "0x$text,8192" \
    p.out r1=0x1000000 2>&1)
  if [[ $out != *"stopped at 0x00020004: unknown instruction 0x00000000"* ]]; then
    echo "$name: did not return from main: $(echo "$out" | grep -m1 -v '^[a-z0-9]*=\|^mem')"; return
  fi
  # out_len, then the text: from the hex of the "mem" lines.
  hex=$(echo "$out" | awk '/^mem/ { printf "%s", $3 }')
  hex=${hex:8:$((2 * 0x${hex:0:8}))}
  printf "$(echo "$hex" | sed 's/../\\x&/g')" >got.txt
  echo "exit $(( 0x$(echo "$out" | sed -n 's/^r3=//p') & 255 ))" >>got.txt
  cmp -s got.txt ../ref.txt || echo "$name: $(tr '\n' ' ' <got.txt)(reference: $(tr '\n' ' ' <../ref.txt))"
}

# One seed in $work/SEED: writes $work/SEED.res, the profile and one line:
#   dropped WHY | kept | match | differ BUILD WHAT | strict BUILD WHAT |
#   refused BUILD MESSAGE
# (strict: each build that differs matches when made again with -cu added),
# and $work/SEED.opts, csmith's options.
one() {
  local s=$1 d=$work/$1 res=$work/$1.res list prof opts
  IFS=, read -r -a list <<<"$profiles"
  prof=${list[s % ${#list[@]}]}
  opts=$(options "$s" "$prof") || exit 2
  echo $opts >"$work/$s.opts"
  res() { echo "$prof $*" >"$work/$s.res"; }
  mkdir -p "$d" && cd "$d" || exit 1
  # shellcheck disable=SC2086
  # Bounded: with the large profiles' limits csmith may search for minutes.
  if ! timeout "${GEN_SECONDS:-60}" csmith --seed "$s" $opts -o gen.c >/dev/null 2>&1; then
    res "dropped csmith failed or took over ${GEN_SECONDS:-60} s"; return
  fi
  awk "$UNIONS" gen.c >p.c && rm gen.c
  if ! "${gcc[@]}" -pedantic-errors -c p.c -o ref.o 2>err; then
    res "dropped not C89: $(grep -m1 'error:' err | sed 's/.*error: //')"; cd ..; rm -rf "$d"; return
  fi
  "${gcc[@]}" -w -O0 -static -nostdlib -ffreestanding -o ref p.c "$here/csmith/output.c" -lgcc 2>err ||
    { res "dropped reference build failed"; return; }
  # Bounded in processor time, so that what is kept does not depend on the
  # machine's load.
  (ulimit -t "$REF_SECONDS" && exec qemu-ppc ./ref) >ref.txt 2>/dev/null
  local st=$?
  if [ $st -ge 128 ]; then
    res "dropped reference run: status $st"; cd ..; rm -rf "$d"; return
  fi
  echo "exit $st" >>ref.txt
  if [ -n "$keep" ]; then cp p.c "$keep/$s.c" && cp ref.txt "$keep/$s.ref" && cp "$work/$s.opts" "$keep/$s.opts"; fi
  if [ $genonly = 1 ]; then res kept; cd ..; rm -rf "$d"; return; fi
  # A union that holds bit fields, itself or in a structure member, may
  # read them through another member: only -p-rb lays them out as the
  # reference does.
  local lsb=1
  grep -q '^union ' p.c && grep -Eq '^ *((const|volatile) +)*(un)?signed( int)? *[a-z_0-9]* *: *[0-9]+;' p.c && lsb=0
  local v bad= why strict=1
  for v in "${VARIANTS[@]}"; do
    [ $lsb = 1 ] || [[ ${v#*:} == *-p-rb* ]] || continue
    why=$(variant "${v%%:*}" "${v#*:}")
    case $why in
      refused*) res "$why"; return ;;
      ?*) bad+="${bad:+; }$why"
          [ -z "$(variant "cu-${v%%:*}" "${v#*:} $STRICT")" ] || strict=0 ;;
    esac
  done
  if [ -n "$bad" ]; then
    if [ $strict = 1 ]; then res "strict $bad"; else res "differ $bad"; fi
    return
  fi
  res match
  cd .. && rm -rf "$d"
}

for tool in csmith powerpc-linux-gnu-gcc qemu-ppc; do
  command -v $tool >/dev/null || { echo "csmith.sh: skipped: $tool is not installed"; exit 77; }
done

if [ $mode = one ]; then
  work=${CSMITH_WORK:?} keep=${CSMITH_KEEP:-} genonly=${CSMITH_GENONLY:-0} profiles=${CSMITH_PROFILES:-$profiles}
  one "$1"
  exit 0
fi

for a in "$@"; do expand "$a"; done >/dev/null || exit 2
IFS=, read -r -a plist <<<"$profiles"
# In a subshell: a swarm profile seeds RANDOM, which would make the random
# start of -n the same on every run.
for p in "${plist[@]}"; do (options 1 "$p") >/dev/null || exit 2; done
if [ "$count" -gt 0 ]; then
  start=$(( (RANDOM << 15 | RANDOM) + 1 ))
  set -- "$@" "$start-$((start + count - 1))"
fi
[ $# -gt 0 ] || { echo "csmith.sh: no seeds (SEEDS... or -n COUNT)"; exit 2; }
tmpwork=0
if [ -z "$work" ]; then work=$(mktemp -d) tmpwork=1; else mkdir -p "$work" && work=$(cd "$work" && pwd); fi
[ -z "$keep" ] || { mkdir -p "$keep" && keep=$(cd "$keep" && pwd); } || exit 2
if [ $genonly = 0 ]; then
  for t in tqppc tappc tlppc; do [ -x "$bin/$t" ] || { echo "csmith.sh: no $bin/$t: build first"; exit 2; }; done
  (cd "$work" && "$bin/tappc" -o start.o "$src/tests/pipeline/start.s" && "$bin/tappc" -o jrtab.o "$src/tests/pipeline/jrtab.s" &&
    "$bin/tappc" -o vjrtab.o "$src/tests/pipeline/vjrtab.s" &&
    "$bin/tappc" -o nofloat.o "$here/csmith/nofloat.s" && cp "$here/csmith/output.c" . && "$bin/tqppc" output.c >/dev/null &&
    cp output.c voutput.c && "$bin/tqppc" $VLE voutput.c >/dev/null) ||
    { echo "csmith.sh: the run-time files do not build"; exit 1; }
fi

for a in "$@"; do expand "$a"; done |
  CSMITH_BUILD=$build CSMITH_WORK=$work CSMITH_KEEP=$keep CSMITH_GENONLY=$genonly CSMITH_PROFILES=$profiles xargs -P "$jobs" -n 1 "$0" --one

# The counts, for each profile and in all, and each program that differs or
# was refused (with its profile, and what a swarm drew).
declare -A C
report=
names=()
count() { C[$1.$2]=$((${C[$1.$2]:-0} + 1)); C[all.$2]=$((${C[all.$2]:-0} + 1)); }
for a in "$@"; do expand "$a"; done >"$work/seeds"
while read -r s; do
  [ -f "$work/$s.res" ] || continue
  read -r prof r <"$work/$s.res"
  [[ " ${names[*]} " == *" $prof "* ]] || names+=("$prof")
  count "$prof" generated
  case $r in dropped*) continue ;; esac
  count "$prof" kept
  tag=
  [[ $known == *" $s "* ]] && tag=" (known)"
  what="$prof"
  [[ $prof == swarm* ]] && what+=": $(cat "$work/$s.opts")"
  if [[ $r == refused* && $r =~ $DOCUMENTED ]]; then
    count "$prof" refused; count "$prof" documented
    report+="refused: seed $s [$what] (documented): ${r#refused }"$'\n'
    continue
  fi
  case $r in
    match) count "$prof" compiled; count "$prof" matched ;;
    strict*) count "$prof" compiled; count "$prof" differing; count "$prof" strict
             report+="differing: seed $s [$what] (documented: constants of different signedness; matches with $STRICT): ${r#strict }"$'\n' ;;
    differ*) count "$prof" compiled; count "$prof" differing
             report+="differing: seed $s [$what]${tag}: ${r#differ }"$'\n' ;;
    refused*) count "$prof" refused; report+="refused: seed $s [$what]${tag}: ${r#refused }"$'\n' ;;
  esac
  case $r in differ* | refused*) [ -n "$tag" ] || count "$prof" failed ;; esac
done <"$work/seeds"
line() {
  local p=$1
  echo "generated ${C[$p.generated]:-0}, kept ${C[$p.kept]:-0}, compiled by tqppc ${C[$p.compiled]:-0}," \
    "matched ${C[$p.matched]:-0}, differing ${C[$p.differing]:-0} (${C[$p.strict]:-0} as documented)," \
    "refused ${C[$p.refused]:-0} (${C[$p.documented]:-0} as documented)"
}
if [ ${#names[@]} -gt 1 ]; then
  for p in "${names[@]}"; do echo "$p: $(line "$p")"; done
fi
line all
printf '%s' "$report"
failed=${C[all.failed]:-0}
rm -f "$work"/*.res "$work/seeds"
if [ $failed -gt 0 ]; then
  echo "the programs that differ or were refused are in $work"
  exit 1
fi
if [ $tmpwork = 1 ]; then
  rm -rf "$work"
elif [ -n "$(ls -d "$work"/[0-9]* 2>/dev/null)" ]; then
  echo "the known cases are in $work"
fi
exit 0
