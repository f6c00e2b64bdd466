#!/usr/bin/env bash
# Starts a program again and again on one virtual display that stays up, and counts the
# starts that fail: each run is given 1 s (or until its window shows), then SIGTERM, as a
# player closing it; a run fails when it ends by itself or writes to stderr.
#   bench/start_loop.sh PROGRAM [COUNT]     (default 500; needs xvfb and xdotool)
# Prints one line per failure and then "failed starts: N of COUNT".
set -uo pipefail

program=$(realpath "${1:?usage: $0 PROGRAM [COUNT]}")
count=${2:-500}
work=$(mktemp -d)
xvfb_pid=""
run_pid=""
cleanup() {
    [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
# A start that writes to stderr fails: SDL's silent sound driver, where a machine may have no
# sound device (and a program that is not the game ignores it).
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "$work"

failed=0
for i in $(seq "$count"); do
    "$program" 2>"$work/err" &
    run_pid=$!
    for _ in $(seq 20); do
        kill -0 "$run_pid" 2>/dev/null || break
        xdotool search --pid "$run_pid" --onlyvisible >/dev/null 2>&1 && break
        sleep 0.05
    done
    alive=0
    kill -0 "$run_pid" 2>/dev/null && alive=1
    kill -TERM "$run_pid" 2>/dev/null
    wait "$run_pid"
    status=$?
    run_pid=""
    if ((alive == 0)) || [[ -s "$work/err" ]]; then
        failed=$((failed + 1))
        echo "start $i failed (status $status): $(head -c 200 "$work/err")"
    fi
done
echo "failed starts: $failed of $count"
((failed == 0))
