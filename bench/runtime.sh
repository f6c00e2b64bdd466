#!/usr/bin/env bash
# The running program on a virtual display, each figure beside the floor's (bench_floor: the
# least an SDL2 program does to keep a static 480 x 360 frame on screen at 30 fps), each the
# median of three runs:
#   - resident memory on the title and the time from start to the first frame on screen
#     (bench/start_figures.py, the real kippeldash);
#   - CPU time per second of wall time on the title and while playing, and the frame
#     period while playing (bench_runtime, which runs the shipped loop, over ten seconds).
#   bench/runtime.sh [BUILD_DIR]      (default: build; needs kippeldash, bench_runtime and
#                                      bench_floor built)
# Goals: under 20 MB; under 100 ms to the first frame; CPU within 1.5 x the floor; mean
# period 33.33 ms, each within 3 ms of it. The failed starts in 500: bench/start_loop.sh.
# Needs xvfb and python3-xlib.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
bench="$build/bench/bench_runtime"
floor="$build/bench/bench_floor"
game="$build/app/kippeldash"
runs=3

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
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

# field NAME: the value of NAME=... on standard input.
field() { tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
# bench_runtime's counters as NAME=VALUE words.
counters() { "$bench" --benchmark_format=json | tr -d ' ,"' | awk -F: 'NF == 2 && $2 ~ /^[0-9.eE+-]+$/ { printf "%s=%s ", $1, $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for i in $(seq "$runs"); do
    echo "run $i of $runs" >&2
    /usr/bin/python3 "$root/bench/start_figures.py" "$game" >>"$work/game_start"
    /usr/bin/python3 "$root/bench/start_figures.py" "$floor" 0 >>"$work/floor_start"
    counters >>"$work/title"; echo >>"$work/title"
    KD_RUNTIME_SCENE=game counters >>"$work/play"; echo >>"$work/play"
    "$floor" >>"$work/floor"
done

# figure LABEL FILE_GAME FIELD_GAME FILE_FLOOR FIELD_FLOOR [SCALE]
figure() {
    local g f
    g=$(for l in $(seq "$runs"); do sed -n "${l}p" "$work/$2" | field "$3"; done | median)
    f=$(for l in $(seq "$runs"); do sed -n "${l}p" "$work/$4" | field "$5"; done | median)
    awk -v label="$1" -v g="$g" -v f="$f" -v s="${6:-1}" \
        'BEGIN { printf "%-34s %10.2f %10.2f %8.2f x\n", label, g / s, f / s, (f > 0 ? g / f : 0) }'
}
printf '%-34s %10s %10s %10s\n' "median of $runs runs" kippeldash floor ratio
figure "RSS on the title (MB)" game_start rss_kb floor_start rss_kb 1024
figure "start to first frame (ms)" game_start first_frame_ms floor_start first_frame_ms
figure "CPU on the title (% of a core)" title cpu_pct floor cpu_pct
figure "CPU while playing (% of a core)" play cpu_pct floor cpu_pct
figure "frame period, playing (mean ms)" play mean_ms floor mean_ms
figure "frame period, playing (worst off)" play worst_offset_ms floor worst_offset_ms
