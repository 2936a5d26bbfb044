#!/bin/bash
# Runs the table of hostile environments for the tool chain's programs:
#   toolenv_test.sh TABLE BINDIR
# Each row of TABLE (fields separated by " | ", '#' starts a comment line):
#   NAME | STATUS | MESSAGE | COMMAND | CHECK
# (COMMAND may hold " | " itself: CHECK is what follows the last one).
# COMMAND runs under bash in a fresh folder holding the fixtures below, with
# BINDIR first on PATH; STATUS is its exit code, MESSAGE a text its standard
# output or error must hold ("-" for none), CHECK a shell test that must
# hold afterwards ("-" for none). In COMMAND and CHECK, $FULL names a folder
# on a file system with no room left, $RO a read-only folder and $FIFO a
# FIFO; a row that needs one this machine cannot make is skipped with the
# reason. Exits 0 when every row holds, 1 otherwise.
set -u
table=$1
export PATH="$(cd "$2" && pwd):$PATH"
export SOURCE_DATE_EPOCH=1000
work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

# A file system of 64 KB filled to the last block, and a read-only one:
# tmpfs mounts as root; otherwise the read-only folder is a folder without
# write permission and there is no full one.
FULL=$work/full RO=$work/ro
mkdir -p "$FULL" "$RO"
fullwhy="" rowhy=""
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$FULL" 2>/dev/null; then
  mounts+=("$FULL")
  dd if=/dev/zero of="$FULL/fill" bs=4k count=64 2>/dev/null
  head -c 100000 /dev/zero > "$FULL/fill2" 2>/dev/null
else
  fullwhy="no tmpfs can be mounted here (not root)"
fi
if [ "$(id -u)" = 0 ]; then
  if mount -t tmpfs -o size=64k,ro tmpfs "$RO" 2>/dev/null; then mounts+=("$RO"); else rowhy="no read-only tmpfs can be mounted"; fi
else
  chmod 555 "$RO"
fi
export FULL RO

fixtures=$work/fixtures
mkdir -p "$fixtures"
(
  cd "$fixtures" || exit 1
  printf 'int f(int a) { return a + 1; }\n' > g.c
  printf ' xdef f\n switch .text\nf: blr\n' > g.s
  python3 - <<'PY'
c = "".join(f"int f{i}(int a) {{ return a * {i} + {i % 7}; }}\n" for i in range(400))
open("big.c", "w").write(c)
s = " switch .text\n" + "".join(f" addi r3,r3,{i % 100}\n" for i in range(20000))
open("big.s", "w").write(s)
PY
  # w.c: a warning on standard error; p.out: a program for tev that stores
  # 256 down to 1 from 0x10000 (n.out: the same without debug information,
  # which tev says when it loads it), and t.cmd runs it and writes what it
  # stored.
  printf 'int g(void) { return h(1); }\n' > w.c
  printf ' xdef s\ns: lis r3,1\n li r4,0x100\n mtctr r4\nl: mfctr r5\n stw r5,0(r3)\n addi r3,r3,4\n bdnz l\n dc.l 0\n' > p.s
  printf 'go\noutput r.txt\nx *(int *)0x10000\noutput\n' > t.cmd
  tappc -x p.s && tlppc -booke -b .text=0x1000 -o p.out p.o &&
    tappc -o n.o p.s && tlppc -booke -b .text=0x1000 -o n.out n.o &&
  tpppc -o g.ir g.c && tgppc -o gen.s g.ir && tappc g.s && cp g.o keepg.o &&
    tpppc -o big.ir big.c && tgppc -o biggen.s big.ir && tappc big.s && cp big.o keep.o
) >"$work/fixtures.log" 2>&1 || { echo "toolenv: the fixtures could not be made:"; cat "$work/fixtures.log"; exit 1; }

failed=0 passed=0 skipped=0 n=0
while IFS= read -r line || [ -n "$line" ]; do
  n=$((n + 1))
  [[ -z "${line// }" || "$line" == \#* ]] && continue
  # The last field follows the last " | ": a command may hold a pipe.
  name=${line%% | *} rest=${line#* | }
  status=${rest%% | *} rest=${rest#* | }
  message=${rest%% | *} rest=${rest#* | }
  check=${rest##* | } command=${rest% | *}
  trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
  name=$(trim "$name") status=$(trim "$status") message=$(trim "$message")
  command=$(trim "$command") check=$(trim "$check")
  message=${message//\$FULL/$FULL} message=${message//\$RO/$RO}
  if [[ "$command $check" == *'$FULL'* && -n "$fullwhy" ]]; then
    echo "SKIP $name: $fullwhy"; skipped=$((skipped + 1)); continue
  fi
  if [[ "$command $check" == *'$RO'* && -n "$rowhy" ]]; then
    echo "SKIP $name: $rowhy"; skipped=$((skipped + 1)); continue
  fi
  dir=$work/row$n
  cp -r "$fixtures" "$dir"
  mkfifo "$dir/fifo"
  out=$(cd "$dir" && FIFO=$dir/fifo timeout 60 bash -c "$command" 2>&1 </dev/null)
  got=$?
  why=""
  [ "$got" = "$status" ] || why="exit $got, not $status"
  if [ -z "$why" ] && [ "$message" != "-" ] && [[ "$out" != *"$message"* ]]; then why="no \"$message\""; fi
  if [ -z "$why" ] && [ "$check" != "-" ] && ! (cd "$dir" && FIFO=$dir/fifo bash -c "$check"); then
    why="check failed: $check"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $table:$n $name: $why"
    printf '%s\n' "$out" | head -5 | cut -c1-200 | sed 's/^/    /'
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  rm -rf "$dir"
done < "$table"
echo "toolenv: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
