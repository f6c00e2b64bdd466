#!/usr/bin/env bash
# Replays through the real window, on a virtual display:
#   .ci/replay_window_check.sh build/app/kippeldash [build/runner/kippeldash-sim]
# A game played in the window that sets a record leaves best-run.kdreplay beside hiscore.cfg,
# and the runner's --verify gives the record's score; the game's own --verify says the same.
# Watching that replay in the window (--replay) shows frames each equal, pixel for pixel, to
# one of the runner's frames of the same replay (the REPLAY mark included); Enter on the title
# plays it and Escape takes it back to the title. Files that are
# no replay each give status 2 and one line. Needs xvfb, xdotool, imagemagick.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash [path/to/kippeldash-sim]}")
here=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${2:-$here/build/runner/kippeldash-sim}")

# No sound device on a build machine: SDL's silent driver, so that stderr holds only what is
# checked here (.ci/sound_check.sh checks the sound).
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "replays in the window"
source "$here/.ci/screen.sh"
scratch_dir work
display_up "$work/xvfb" 1024x768x24
data=$work/data
mkdir -p "$data"

# The game in the window, in its own data directory, with arguments; sets game_pid and the
# window's client area.
start_game() {
    (cd "$work" && exec "$game" --data-dir "$data" --scale 1 "$@") >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    find_window 15
}

# 1. A game that sets a record: Space starts it, Up held for a moment steers, then the hero
#    meets a tree on its own; the record's run is saved with the record.
if ! start_game; then
    give_up "no window appeared ($(head -n 3 "$work/game.err"))"
fi
sleep 1
# A game that scores nothing sets no record: then another, up to three.
for attempt in 1 2 3; do
    games=$(ls "$data/replays" 2>/dev/null | wc -l)
    xdotool keydown space; sleep 0.2; xdotool keyup space
    sleep 0.5
    xdotool keydown Up; sleep 0.2; xdotool keyup Up
    for _ in $(seq 300); do
        [[ $(ls "$data/replays" 2>/dev/null | wc -l) -gt $games ]] && break
        sleep 0.1
    done
    [[ -s "$data/best-run.kdreplay" ]] && break
    sleep 1
done
stop_game
if [[ -s "$data/best-run.kdreplay" ]]; then
    pass "the record's run is kept: best-run.kdreplay ($(stat -c %s "$data/best-run.kdreplay") bytes)"
else
    give_up "no best-run.kdreplay beside hiscore.cfg ($(ls "$data"))"
fi
kept=$(ls "$data/replays" 2>/dev/null | grep -c '\.kdreplay$')
[[ "$kept" -ge 1 ]] && pass "the game is kept in replays/ ($(ls "$data/replays" | head -n 1))" ||
    fail "replays/ holds no replay"

# The record as hiscore.cfg holds it: four bytes, least significant first (a 0x0A stored as
# 0x0D 0x0A).
record=$(python3 -c '
import sys
b = open(sys.argv[1], "rb").read().replace(b"\r\n", b"\n")
print(int.from_bytes(b[:4].ljust(4, b"\0"), "little"))' "$data/hiscore.cfg")
expected="verified: score $record in "
said=$("$sim" --verify "$data/best-run.kdreplay"); status=$?
if [[ $status -eq 0 && "$said" == "$expected"* ]]; then
    pass "kippeldash-sim --verify: \"$said\", the record's score"
else
    fail "kippeldash-sim --verify gave status $status, \"$said\"; the record is $record"
fi
said_game=$("$game" --verify "$data/best-run.kdreplay"); status=$?
[[ $status -eq 0 && "$said_game" == "$said" ]] && pass "kippeldash --verify says the same, without a window" ||
    fail "kippeldash --verify gave status $status, \"$said_game\""
updates=$(sed -n 's/.* in \([0-9]*\) updates/\1/p' <<<"$said")

# 2. Watching it: the window's frames against the runner's frames of the same replay.
mkdir -p "$work/runner"
shots=()
for n in $(seq 1 "$updates"); do shots+=(--shot "$n:$work/runner/$n.png"); done
if "$sim" --replay "$data/best-run.kdreplay" "${shots[@]}" 2>"$work/runner.err"; then
    identify -format '%#\n' "$work/runner"/*.png | sort -u >"$work/runner.sums"
    pass "the runner drew the replay's $updates frames ($(wc -l <"$work/runner.sums") different)"
else
    fail "the runner could not play the replay: $(head -n 2 "$work/runner.err")"
fi
before=$(ls "$data/replays" | wc -l)
record_before=$(od -An -tx1 "$data/hiscore.cfg")
if start_game --replay "$data/best-run.kdreplay"; then
    started=$(date +%s%N)
    sleep 0.3
    # Captures while the replay runs (it lasts updates / 30 seconds), not the title after it.
    mkdir -p "$work/window"
    last=$(( started + (updates * 1000 / 30 - 600) * 1000000 ))
    i=0
    while (( $(date +%s%N) < last && i < 40 )); do
        capture "$work/window/$((i += 1)).png" 2>/dev/null
    done
    stop_game
    matched=0
    total=0
    for f in "$work/window"/*.png; do
        total=$((total + 1))
        sum=$(identify -format '%#' "$f")
        if grep -qx "$sum" "$work/runner.sums"; then matched=$((matched + 1)); else cp "$f" "${KD_REPLAY_UNMATCHED:-$work}/unmatched.png"; fi
    done
    if [[ $total -gt 0 && $matched -eq $total ]]; then
        pass "watching: each of $total frames captured from the window is one of the runner's, pixel for pixel"
    else
        fail "watching: $matched of $total captured frames are among the runner's"
    fi
else
    fail "no window for --replay ($(head -n 3 "$work/game.err"))"
fi
# Enter on the title plays the record's run, Escape takes it back to the title.
if start_game; then
    sleep 1.5
    xdotool keydown Return; sleep 0.1; xdotool keyup Return
    sleep 1
    capture "$work/enter.png" 2>/dev/null
    if grep -qx "$(identify -format '%#' "$work/enter.png")" "$work/runner.sums"; then
        pass "Enter on the title plays the record's run: the window shows one of the runner's frames of it"
    else
        fail "after Enter on the title the window shows none of the runner's frames of the record's run"
    fi
    xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    sleep 0.5
    capture "$work/escape.png" 2>/dev/null
    # The title as the runner draws it with the same record, from its first update on.
    mkdir -p "$work/title" "$work/title_data"
    cp "$data/hiscore.cfg" "$work/title_data/"
    title_shots=()
    for n in $(seq 1 60); do title_shots+=(--shot "$n:$work/title/$n.png"); done
    "$sim" --start title --updates 60 --data-dir "$work/title_data" "${title_shots[@]}" 2>/dev/null
    if identify -format '%#\n' "$work/title"/*.png | grep -qx "$(identify -format '%#' "$work/escape.png")"; then
        pass "Escape ends it: the window shows the runner's title with the record"
    else
        fail "after Escape the window shows none of the runner's title frames"
    fi
    stop_game
else
    fail "no window for the Enter check"
fi
[[ $(ls "$data/replays" | wc -l) -eq $before && "$(od -An -tx1 "$data/hiscore.cfg")" == "$record_before" ]] &&
    pass "watching wrote no replay and left the record alone" || fail "watching changed the data directory"

# 3. Files that are no replay, each: status 2 and one line that says why.
python3 - "$data/best-run.kdreplay" "$work" <<'EOF'
import random, sys
good = open(sys.argv[1], "rb").read()
out = sys.argv[2]
open(out + "/truncated.kdreplay", "wb").write(good[: len(good) // 2])
random.seed(7)
open(out + "/random.kdreplay", "wb").write(bytes(random.randrange(256) for _ in range(300)))
newer = bytearray(good)
newer[4] = 3
open(out + "/newer.kdreplay", "wb").write(newer)
EOF
for case in "truncated:truncated" "random:not a replay" "newer:made by a newer version (format 3)"; do
    name=${case%%:*}
    why=${case#*:}
    for program in "$sim" "$game"; do
        said=$("$program" --verify "$work/$name.kdreplay" 2>&1); status=$?
        if [[ $status -eq 2 && "$said" == *": $why" && $(wc -l <<<"$said") -eq 1 ]]; then
            pass "$(basename "$program") --verify on a $name file: status 2, \"$said\""
        else
            fail "$(basename "$program") --verify on a $name file: status $status, \"$said\""
        fi
    done
done

check_end
