#!/usr/bin/env bash
# The running program on a virtual display: CPU time per second of wall time and the frame
# period, over ten seconds at 30 fps.
#   bench/runtime.sh [BUILD_DIR]      (default: build; needs bench_runtime and kippeldash built)
# Three runs: bench_runtime on the title, bench_runtime playing games (both with the frame
# period from a clock read at every Draw), and the game itself, whose CPU time is read from
# /proc. Goals: at most 2 % of one core; mean period 33.33 ms, each within 3 ms of it.
# Needs xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
bench="$build/bench/bench_runtime"
game="$build/app/kippeldash"

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    # The game first, so that it does not see its display vanish under it.
    if [[ -n "$game_pid" ]]; then kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; fi
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
cd "$work"  # hiscore.cfg stays out of the tree

echo "== title screen (bench_runtime)"
"$bench" --benchmark_counters_tabular=true
echo "== playing games (bench_runtime, KD_RUNTIME_SCENE=game)"
KD_RUNTIME_SCENE=game "$bench" --benchmark_counters_tabular=true

echo "== kippeldash on its title screen, CPU from /proc over 10 s after 2 s of start-up"
"$game" &
game_pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }  # utime + stime, all threads
start=$(ticks)
t0=$(date +%s.%N)
sleep 10
end=$(ticks)
t1=$(date +%s.%N)
awk -v d=$((end - start)) -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "kippeldash: %.2f %% of one core (%d ticks of 1/%d s in %.2f s)\n", 100 * d / hz / (t1 - t0), d, hz, t1 - t0 }'
