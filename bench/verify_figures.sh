#!/usr/bin/env bash
# The whole `kippeldash-sim --verify` process beside its floor (bench_verify_floor: the same
# check in a program that does nothing else), on record runs played here on the rules:
# CPU time and peak resident memory of each, as medians of interleaved rounds, and their ratio.
#   bench/verify_figures.sh [BUILD_DIR [ROUNDS]]   (a Release build with tests and benchmarks)
# Goal: the runner within 1.5 x the floor in time and memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${2:-15}
sim="$build/runner/kippeldash-sim"
floor="$build/bench/bench_verify_floor"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/kd_make_replays" "$work" 3 >/dev/null
file="$work/run-001.kdreplay"
"$sim" --verify "$file"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'; }
# measure COMMAND...: "CPU_MS PEAK_KB" of one run (user + system time, maximum resident set).
measure() {
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null
    awk '{ printf "%.3f %d\n", ($1 + $2) * 1000, $3 }' "$work/time"
}
# /usr/bin/time counts in 10 ms steps: a hundred checks a round give a figure a check.
hundred() { for _ in $(seq 100); do "$@" >/dev/null; done; }
export -f hundred
: >"$work/sim" && : >"$work/floor"
for _ in $(seq "$rounds"); do
    measure bash -c "hundred '$sim' --verify '$file'" | awk '{ print $1 / 100 }' >>"$work/sim.cpu"
    measure bash -c "hundred '$floor' '$file'" | awk '{ print $1 / 100 }' >>"$work/floor.cpu"
    measure "$sim" --verify "$file" | awk '{ print $2 }' >>"$work/sim.kb"
    measure "$floor" "$file" | awk '{ print $2 }' >>"$work/floor.kb"
done
sim_cpu=$(median <"$work/sim.cpu"); floor_cpu=$(median <"$work/floor.cpu")
sim_kb=$(median <"$work/sim.kb"); floor_kb=$(median <"$work/floor.kb")
printf 'verify process: %.2f ms CPU, %d KB peak; floor %.2f ms, %d KB; ratio %.2f x time, %.2f x memory\n' \
    "$sim_cpu" "$sim_kb" "$floor_cpu" "$floor_kb" \
    "$(awk -v a="$sim_cpu" -v b="$floor_cpu" 'BEGIN { print a / b }')" \
    "$(awk -v a="$sim_kb" -v b="$floor_kb" 'BEGIN { print a / b }')"
