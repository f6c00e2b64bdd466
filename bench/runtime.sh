#!/usr/bin/env bash
# The running program on virtual displays, each figure beside its references, each the median
# of three interleaved runs:
#   - at 1x (a 1024 x 768 screen): resident memory on the title and the time from start to the
#     first frame on screen (bench/start_figures.py, the real kippeldash); CPU time per second
#     of wall time on the title and while playing, and the frame period while playing
#     (bench_runtime, which runs the shipped loop, over ten seconds). Playing is steered
#     through the gaps as a player plays; "left alone" is games with no key down, each over
#     in 4 s, so that most of those frames are the "ouch" over the whole screen and a new
#     game's pictures being made;
#   - at 3x (a 3840 x 2160 screen) and fullscreen on it (6x): the same while playing, and the
#     resident memory then; at every scale, the resident memory while watching a record's run
#     (a long run played here on the rules, tests/server/make_replays.cpp) beside playing, and
#     on the title at 3x;
#   - the references: bench_redraw_floor (the least an SDL2 program does to draw its whole
#     480 x 360 frame every frame, six masked sprites on a background, repeated to the same
#     scale, at 30 fps) and bench_floor (a static frame sent every frame, at 1x only);
#   - with --foreign, the title elsewhere: the Windows .exe under Wine beside the native game,
#     and the page's renderer in Chromium beside a page that puts an image every frame and one
#     with only a timer (bench/foreign_figures.py).
#   bench/runtime.sh [--foreign] [BUILD_DIR [WIN_EXE [WEB_DIR]]]
#       (default: build, build-win/app/kippeldash.exe, build-web; needs kippeldash,
#        bench_runtime, bench_floor and bench_redraw_floor built, a Release build for figures)
# Goals: under 20 MB on the title at 1x and at 3x; watching within 1 MB of playing at every scale; under 100 ms to the first frame; CPU on the title at 1x within 1.2 x
# both floors (the "vs static" column), while playing within 1.3 x the redraw floor; at every scale a mean period of 33.3 to 33.5 ms (F1 reads 30); under Wine within
# 2 x the native title; the page at most the put-every-frame page. The failed starts in 500:
# bench/start_loop.sh. Needs xvfb and python3-xlib; --foreign also wine and chromium.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
foreign=0
if [[ "${1:-}" == "--foreign" ]]; then
    foreign=1
    shift
fi
build=$(realpath "${1:-$root/build}")
exe=$(realpath -m "${2:-$root/build-win/app/kippeldash.exe}")
web=$(realpath -m "${3:-$root/build-web}")
bench="$build/bench/bench_runtime"
floor="$build/bench/bench_floor"
redraw="$build/bench/bench_redraw_floor"
game="$build/app/kippeldash"
runs=3

work=$(mktemp -d)
source "$root/.ci/xvfb.sh"
cleanup() {
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # hiscore.cfg and settings.cfg stay out of the tree
mkdir -p "$work/runs"
"$build/tests/kd_make_replays" "$work/runs" 2 >/dev/null
export KD_RUNTIME_REPLAY="$work/runs/run-002.kdreplay"

# field NAME: the value of NAME=... on standard input.
field() { tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
# bench_runtime's counters as NAME=VALUE words, on one line.
counters() {
    "$bench" --benchmark_format=json | tr -d ' ,"' |
        awk -F: 'NF == 2 && $2 ~ /^[0-9.eE+-]+$/ { printf "%s=%s ", $1, $2 } END { print "" }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'; }

# on SCREEN: a fresh virtual display of that size for the commands that follow (one run).
on() {
    xvfb_stop
    xvfb_start "$work/x" "$1" || exit 1
    export DISPLAY=$xvfb_display
}

for i in $(seq "$runs"); do
    echo "run $i of $runs" >&2
    on 1024x768x24
    /usr/bin/python3 "$root/bench/start_figures.py" "$game" --data-dir "$work" >>"$work/game_start"
    /usr/bin/python3 "$root/bench/start_figures.py" "$floor" 0 >>"$work/floor_start"
    counters >>"$work/title"
    KD_RUNTIME_SCENE=game counters >>"$work/play"
    KD_RUNTIME_SCENE=falls counters >>"$work/falls"
    KD_RUNTIME_SCENE=watch counters >>"$work/watch"
    "$redraw" 11 1 >>"$work/redraw"
    "$floor" >>"$work/floor"
    on 3840x2160x24
    /usr/bin/python3 "$root/bench/start_figures.py" "$game" --data-dir "$work" --scale 3 >>"$work/game_start3"
    KD_RUNTIME_SCENE=game KD_RUNTIME_SCALE=3 counters >>"$work/play3"
    KD_RUNTIME_SCENE=watch KD_RUNTIME_SCALE=3 counters >>"$work/watch3"
    "$redraw" 11 3 >>"$work/redraw3"
    KD_RUNTIME_SCENE=game KD_RUNTIME_FULLSCREEN=1 counters >>"$work/play6"
    KD_RUNTIME_SCENE=watch KD_RUNTIME_FULLSCREEN=1 counters >>"$work/watch6"
    "$redraw" 11 0 >>"$work/redraw6"
done
xvfb_stop

# value FILE FIELD: the median of FIELD over the runs in FILE ("-" where there is no file).
value() {
    if [[ ! -s "$work/$1" ]]; then
        echo "-"
        return
    fi
    for l in $(seq "$runs"); do sed -n "${l}p" "$work/$1" | field "$2"; done | median
}
# row LABEL DIVISOR GAME REF1 [REF2]: each "FILE:FIELD" (or "-"), the ratio of the game to REF1.
row() {
    local label=$1 divisor=$2 cells=() source
    shift 2
    for source in "$@"; do
        if [[ "$source" == "-" ]]; then cells+=("-"); else cells+=("$(value "${source%%:*}" "${source#*:}")"); fi
    done
    awk -v label="$label" -v s="$divisor" -v g="${cells[0]}" -v r="${cells[1]}" -v f="${cells[2]:--}" '
        function cell(v) { return v == "-" ? sprintf("%10s", "-") : sprintf("%10.2f", v / s) }
        function ratio(v) { return (g != "-" && v != "-" && v > 0) ? sprintf("%.2f x", g / v) : "-" }
        BEGIN { printf "%-36s %s %s %s %9s %9s\n", label, cell(g), cell(r), cell(f), ratio(r), ratio(f) }'
}

printf '%-36s %10s %10s %10s %9s %9s\n' "median of $runs runs" kippeldash redraw static "vs redraw" "vs static"
echo "at 1x (1024 x 768)"
row "  RSS on the title (MB)" 1024 game_start:rss_kb - floor_start:rss_kb
row "  start to first frame (ms)" 1 game_start:first_frame_ms - floor_start:first_frame_ms
row "  CPU on the title (% of a core)" 1 title:cpu_pct redraw:cpu_pct floor:cpu_pct
row "  CPU while playing (% of a core)" 1 play:cpu_pct redraw:cpu_pct floor:cpu_pct
row "  frame period, playing (mean ms)" 1 play:mean_ms redraw:mean_ms floor:mean_ms
row "  frame period, playing (worst off)" 1 play:worst_offset_ms redraw:worst_offset_ms floor:worst_offset_ms
row "  CPU, games left alone (% of a core)" 1 falls:cpu_pct redraw:cpu_pct floor:cpu_pct
row "  frame period, left alone (mean ms)" 1 falls:mean_ms redraw:mean_ms floor:mean_ms
row "  RSS watching a run, playing (MB)" 1024 watch:rss_kb play:rss_kb
for scale in 3 6; do
    [[ $scale == 3 ]] && echo "at 3x (3840 x 2160)" || echo "fullscreen, 6x (3840 x 2160)"
    row "  CPU while playing (% of a core)" 1 "play$scale:cpu_pct" "redraw$scale:cpu_pct"
    row "  frame period, playing (mean ms)" 1 "play$scale:mean_ms" "redraw$scale:mean_ms"
    row "  frame period, playing (worst off)" 1 "play$scale:worst_offset_ms" "redraw$scale:worst_offset_ms"
    row "  RSS while playing (MB)" 1024 "play$scale:rss_kb" "redraw$scale:rss_kb"
    row "  RSS watching a run, playing (MB)" 1024 "watch$scale:rss_kb" "play$scale:rss_kb"
    [[ $scale == 3 ]] && row "  RSS on the title (MB)" 1024 game_start3:rss_kb "redraw$scale:rss_kb"
done

[[ $foreign == 1 ]] || exit 0
for i in $(seq "$runs"); do
    echo "elsewhere: run $i of $runs" >&2
    if [[ -f "$exe" ]] && command -v wine >/dev/null; then
        on 1024x768x24
        timeout 600 /usr/bin/python3 "$root/bench/foreign_figures.py" wine "$exe" >>"$work/wine" || echo >>"$work/wine"
        xvfb_stop
    fi
    if [[ -f "$web/index.html" && -x /usr/bin/chromium ]]; then
        timeout 300 /usr/bin/python3 "$root/bench/foreign_figures.py" page "$web" >>"$work/page" || echo >>"$work/page"
    fi
done
printf '%-36s %10s %10s %10s %9s %9s\n' "the title elsewhere" kippeldash reference other "vs ref" "vs other"
row "  Wine: the .exe (native game: ref)" 1 wine:exe_cpu_pct title:cpu_pct
row "  Wine: its own processes" 1 wine:wine_cpu_pct -
row "  page: renderer (put-every-frame, idle)" 1 page:page_cpu_pct page:put_cpu_pct page:idle_cpu_pct
