#!/bin/sh
# The long run of the optimizer's equivalence harness: every rule fixture and
# generated functions for SEEDS seeds with every rule on, then each rule
# alone (-d with every other name) for the same seeds.
#
#   bench/optimizer/optcheck_long.sh [SEEDS [GENERATED [ALONE [JOBS]]]]
#
# The corpus: the rule fixtures, the generator's golden outputs that hold
# functions and the generated functions. SEEDS (default 5) seeds from 1; GENERATED (default 150) generated functions
# per mode and seed with every rule on; ALONE (default 40) per mode and seed
# for the runs of one rule; JOBS (default 2) runs at a time. BUILD names the
# build folder (default build). Prints one figures line per run and the
# totals; FAIL lines and their rerun commands go to $OUT/fails.txt (OUT
# defaults to a new folder under /tmp), every run's output to $OUT.
set -eu
seeds=${1:-5}
generated=${2:-150}
alone=${3:-40}
jobs=${4:-2}
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$src/build}
optcheck=$build/tools/optcheck
[ -x "$optcheck" ] || { echo "optcheck_long: $optcheck is not built" >&2; exit 2; }
out=${OUT:-$(mktemp -d /tmp/optcheck-long.XXXXXX)}
mkdir -p "$out"
fixtures=$src/toolchain/optimizer/tests/fixtures
names=$(grep -o '"[a-z][0-9]"' "$src/toolchain/optimizer/tests/rulenames.h" | tr -d '"' | tr '\n' ' ')
[ -n "$names" ] || { echo "optcheck_long: no rule names in rulenames.h" >&2; exit 2; }

# The generator's own output: the golden cases that hold functions.
golden=$out/golden
mkdir -p "$golden"
for c in "$src"/toolchain/generator/tests/golden/*.case; do
  grep -q '^FL:' "$c" || continue
  name=$(basename "$c" .case)
  awk '/^--- stdout/ { on = 1; next } /^--- / { on = 0 } on' "$c" >"$golden/$name.s"
done

# One line per run: RULE SEED COUNT (RULE "all" for every rule on).
plan=$out/plan.txt
: >"$plan"
seed=1
while [ "$seed" -le "$seeds" ]; do
  echo "all $seed $generated" >>"$plan"
  for r in $names; do echo "$r $seed $alone" >>"$plan"; done
  seed=$((seed + 1))
done

start=$(date +%s)
# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 sh -c '
  out=$0 optcheck=$1 fixtures=$2 names=$3 rule=$4 seed=$5 count=$6
  off=""
  if [ "$rule" != all ]; then for n in $names; do [ "$n" = "$rule" ] || off="$off$n"; done; fi
  log=$out/$rule-$seed.txt
  if [ -n "$off" ]; then
    "$optcheck" -s "$seed" -G "$count" -d "$off" -k "$out/work-$rule-$seed" "$fixtures"/*.s "$out"/golden/*.s >"$log" 2>&1 || true
  else
    "$optcheck" -s "$seed" -G "$count" -k "$out/work-$rule-$seed" "$fixtures"/*.s "$out"/golden/*.s >"$log" 2>&1 || true
  fi
  grep -q "^FAIL" "$log" || rm -rf "$out/work-$rule-$seed"
  printf "%-4s seed %-3s ok %5d  skip %4d  FAIL %3d\n" "$rule" "$seed" "$(grep -c "^ok " "$log")" \
    "$(grep -c "^skip " "$log")" "$(grep -c "^FAIL " "$log")"
' "$out" "$optcheck" "$fixtures" "$names" <"$plan" 2>&1 | sed 's/^/  /' | sort -k1,1 -k3,3n | tee "$out/figures.txt"
end=$(date +%s)

grep -h -A1 "^FAIL" "$out"/*-*.txt >"$out/fails.txt" 2>/dev/null || true
ok=$(cat "$out"/*-*.txt | grep -c "^ok " || true)
skip=$(cat "$out"/*-*.txt | grep -c "^skip " || true)
fail=$(grep -c "^FAIL" "$out/fails.txt" || true)
runs=$(wc -l <"$plan")
echo "optcheck_long: $runs runs, $seeds seeds: ok $ok, skip $skip, FAIL $fail in $((end - start)) s; output in $out"
[ "$fail" -eq 0 ]
