#!/usr/bin/env bash
# Runs tev in hostile environments, one row of the table a case: a file size
# limit, a full or read-only file system, a missing or odd TEMP, HOME unset,
# FIFOs and devices as every kind of input and output. Each row names its
# command and the exit status and texts it must give.
#
# Table rows (blank lines and lines starting with '#' are skipped), fields
# separated by " | ":
#   NAME | NEEDS | LIMIT | ENV | ARGS | FILE | STATUS | EXPECT
#   NEEDS   '-', or 'mount' when the row uses full/ or ro/ (a 64 KB file
#           system filled up, one mounted read-only)
#   LIMIT   '-', or the file size limit in KB (ulimit -f) of the run
#   ENV     '-', or what env(1) takes before tev: NAME=VALUE, -u NAME
#   ARGS    tev's arguments
#   FILE    '-', or the text of t.cmd ('\n' for a line end), a command
#           file for -i t.cmd or an answer script for TQ_SCRIPT=t.cmd;
#           "HEAD@N TEXT" is HEAD, then TEXT N times
#   STATUS  the exit status
#   EXPECT  texts that standard output and error must hold, separated by
#           " && "; one starting with '!' must not be there, one starting
#           with '^' must begin a line; '-' for none
# In the work folder: p.out (a program with line records of its source
# p.s) and a copy "a b.out", q.out (one whose source q.s is now a FIFO), fifo (a FIFO nobody
# writes), afile (a regular file), set/ (the settings folder, emptied for
# each row) and fifoset/ (one whose DUZUZAD.INI is a FIFO).
# usage: hostile_env_tev.sh BINDIR TABLE
set -u
bindir=$(cd "$1" && pwd)
table=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

# The full and read-only file systems need a mount namespace of our own:
# as root, or as the owner of a new user namespace. Without one those rows
# are skipped, and said so.
if [ -z "${HOSTILE_ENV_NS:-}" ]; then
  for how in "-m" "-Urm"; do
    if unshare $how true 2>/dev/null; then
      HOSTILE_ENV_NS=1 exec unshare $how bash "$0" "$@"
    fi
  done
  HOSTILE_ENV_NS=none
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hostile_env_tev.XXXXXX") || exit 1
cleanup() {
  umount "$work/full" "$work/ro" 2>/dev/null
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP
cd "$work" || exit 1

# A program that stores the counts 256 down to 1 from 0x10000 on and stops.
cat > p.s <<'EOF'
 xdef s
s: lis r3,1
 li r4,0x100
 mtctr r4
l: mfctr r5
 stw r5,0(r3)
 addi r3,r3,4
 bdnz l
 dc.l 0
EOF
cp p.s q.s
if ! { "$bindir/tappc" -x p.s && "$bindir/tlppc" -booke -b .text=0x1000 -o p.out p.o &&
       "$bindir/tappc" -x q.s && "$bindir/tlppc" -booke -b .text=0x1000 -o q.out q.o; } >build.log 2>&1; then
  echo "fixture: the programs did not build:"; cat build.log; exit 1
fi
cp p.out "a b.out" && rm q.s && mkfifo q.s fifo && : > afile && mkdir -m 700 set fifoset && mkfifo fifoset/DUZUZAD.INI || exit 1

mounted=no
if [ "$HOSTILE_ENV_NS" = 1 ] && mkdir full ro &&
   mount -t tmpfs -o size=64k,mode=0755 tmpfs full 2>/dev/null &&
   mount -t tmpfs -o ro,size=64k,mode=0777 tmpfs ro 2>/dev/null; then
  mkdir -m 700 full/set
  dd if=/dev/zero of=full/filler bs=4k 2>/dev/null
  # Not a block is left: a write of one byte must fail.
  if echo x 2>/dev/null > full/probe; then echo "fixture: full/ is not full"; exit 1; fi
  mounted=yes
fi

pass=0 fail=0 skip=0
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; s=${s%"${s##*[![:space:]]}"}; printf '%s' "$s"; }
while IFS= read -r row || [ -n "$row" ]; do
  case $row in ''|'#'*) continue ;; esac
  IFS=$'\x1f' read -r name needs limit envs args file status expect <<< "${row// | /$'\x1f'}"
  name=$(trim "$name") needs=$(trim "$needs") limit=$(trim "$limit") envs=$(trim "$envs")
  args=$(trim "$args") file=$(trim "$file") status=$(trim "$status") expect=$(trim "$expect")
  if [ "$needs" = mount ] && [ $mounted = no ]; then
    echo "skip $name: no mount namespace to make a full or read-only file system in"
    skip=$((skip + 1))
    continue
  fi
  rm -f t.cmd out.txt big.txt && rm -rf set/* && : > t.cmd
  if [[ "$file" =~ ^(.*)@([0-9]+)\ (.*)$ ]]; then
    { printf '%b' "${BASH_REMATCH[1]}"
      for ((k = 0; k < BASH_REMATCH[2]; k++)); do printf '%b' "${BASH_REMATCH[3]}"; done; } > t.cmd
  elif [ "$file" != - ]; then
    printf '%b' "$file" > t.cmd
  fi
  [ "$envs" = - ] && envs=
  ulimitcmd=:
  [ "$limit" != - ] && ulimitcmd="ulimit -f $limit"
  # A hang is a failure too: every row ends within 30 seconds.
  got=$( ($ulimitcmd; exec env TQ_SETTINGS_DIR=set TQ_DISPLAY=none env $envs timeout 30 "$bindir/tev" $args) 2>&1 < /dev/null)
  code=$?
  bad=
  [ "$code" = "$status" ] || bad="exit status $code, not $status"
  if [ "$expect" != - ]; then
    rest=$expect
    while [ -n "$rest" ]; do
      part=${rest%% && *}
      [ "$part" = "$rest" ] && rest= || rest=${rest#* && }
      case $part in
        '!'*) [[ "$got" == *"${part#!}"* ]] && bad="$bad${bad:+; }has \"${part#!}\"" ;;
        '^'*) [[ $'\n'"$got" == *$'\n'"${part#^}"* ]] || bad="$bad${bad:+; }no line begins \"${part#^}\"" ;;
        *) [[ "$got" == *"$part"* ]] || bad="$bad${bad:+; }lacks \"$part\"" ;;
      esac
    done
  fi
  if [ -z "$bad" ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    printf 'FAIL %s: %s\n--- output\n%s\n---\n' "$name" "$bad" "$(printf '%s' "$got" | head -c 2000)"
  fi
done < "$table"
echo "hostile environments of tev: $pass passed, $fail failed, $skip skipped"
[ $fail = 0 ]
