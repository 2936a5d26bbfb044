#!/usr/bin/env bash
# What an idle program costs on a display: `winprobe demo` under Xvfb waits
# for input with nothing happening; prints the CPU time it used over SECONDS
# (default 5) as a share of one core.
#   bench/winapi/display_idle.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${PROBE:-$here/build/tools/winprobe}
seconds=${1:-5}
for tool in xvfb-run xauth; do
  command -v "$tool" >/dev/null || { echo "display_idle: $tool is not installed (setup.sh installs it)" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'wait %d\nquit\n' $(( (seconds + 3) * 1000 )) > "$dir/s.txt"
export PROBE="$probe" SECONDS_IDLE="$seconds" DIR="$dir"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$DIR"
  env -u TQ_DISPLAY TQ_SCRIPT=s.txt "$PROBE" demo > /dev/null &
  demo=$!
  sleep 1.5
  hz=$(getconf CLK_TCK)
  ticks() { awk "{print \$14 + \$15}" /proc/$demo/stat; }
  t0=$(ticks); sleep "$SECONDS_IDLE"; t1=$(ticks)
  wait $demo
  awk -v t=$((t1 - t0)) -v hz="$hz" -v s="$SECONDS_IDLE" \
    "BEGIN { printf \"idle on a display: %d ticks in %d s, %.2f %% of one core\\n\", t, s, 100 * t / hz / s }"
'
