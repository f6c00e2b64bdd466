#!/usr/bin/env bash
# The menu in the real window on a virtual display, against the headless runner:
#   .ci/menu_check.sh build/app/kippeldash [build/runner/kippeldash-sim] [MENU.png]
# Esc on the title opens the menu (its frame one of the runner's frames of the menu opened
# over the title, saved to MENU.png when given); Esc again gives back the title, frame for
# frame; Runs lists the kept runs and Enter on the second watches it, each frame captured one
# of the runner's frames of --replay of that file; Quit ends the game with status 0.
# Needs xvfb, xdotool, x11-utils and imagemagick. Prints PASS/FAIL lines; exits nonzero on any
# failure.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash [path/to/kippeldash-sim] [menu.png]}")
here=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${2:-$here/build/runner/kippeldash-sim}")
menu_shot=${3:-}
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "menu check"
source "$here/.ci/screen.sh"
scratch_dir work
display_up "$work/xvfb" "1025x771x24"

pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
key() { xdotool keydown "$@"; sleep 0.1; xdotool keyup "$@"; sleep 0.4; }
# Polls for a capture whose pixels are among the hashes in FILE, at most TRIES times; the
# last capture stays in SHOT.
seen_in() {
    local file=$1 shot=$2 tries=${3:-10}
    for _ in $(seq "$tries"); do
        capture "$shot"
        grep -qx "$(pixels "$shot")" "$file" && return 0
        sleep 0.2
    done
    return 1
}

# The kept runs: the golden games played by the runner, one a second so that each has a
# name of its own.
data="$work/data"
mkdir -p "$data"
printf 'scale=1\nattract=0\n' >"$data/settings.cfg"
for keys in title_then_game worked_run level_up; do
    start=title
    [[ $keys == title_then_game ]] || start=game
    "$sim" --start $start --keys "$here/tests/golden/$keys.keys" --games 1 --data-dir "$data" >/dev/null ||
        fail "the runner did not play $keys"
    sleep 1.1
done
mapfile -t kept < <(ls "$data/replays" | sort -r)
((${#kept[@]} == 3)) && pass "three runs kept: ${kept[*]}" || fail "kept: ${kept[*]}"

# The runner's frames of the title and of the menu opened over it at each of the caption's
# 25 steps (the title blinks behind the menu as it was when Esc went down).
runner="$work/runner"
mkdir -p "$runner"
cp "$data/settings.cfg" "$data/hiscore.cfg" "$runner/"  # the same record on the title
for n in $(seq 30 90); do "$sim" --data-dir "$runner" --updates "$n" --shot "$n:$runner/title$n.bmp" >/dev/null; done
for n in $(seq 30 90); do pixels "$runner/title$n.bmp"; done | sort -u >"$work/title.hashes"
for n in $(seq 30 55); do
    printf '%d ESCAPE\n' "$n" >"$runner/menu$n.keys"
    "$sim" --keys "$runner/menu$n.keys" --data-dir "$runner" --updates $((n + 3)) --shot "$((n + 3)):$runner/menu$n.bmp" \
        >/dev/null
done
for n in $(seq 30 55); do pixels "$runner/menu$n.bmp"; done | sort -u >"$work/menu.hashes"
# The options, the first line chosen and then the third, as the arrows give them.
for n in $(seq 30 55); do
    for step in "$n ESCAPE" "$((n + 4)) DOWN" "$((n + 8)) DOWN" "$((n + 12)) ENTER" "$((n + 20)) DOWN" "$((n + 24)) DOWN"; do
        printf '%s\n%d\n' "$step" $((${step%% *} + 2))
    done >"$runner/options$n.keys"
    "$sim" --keys "$runner/options$n.keys" --data-dir "$runner" --updates $((n + 28)) \
        --shot "$((n + 18)):$runner/options$n.bmp" --shot "$((n + 28)):$runner/mute$n.bmp" >/dev/null
done
for n in $(seq 30 55); do pixels "$runner/options$n.bmp"; done | sort -u >"$work/options.hashes"
for n in $(seq 30 55); do pixels "$runner/mute$n.bmp"; done | sort -u >"$work/mute.hashes"

start_game() {
    (cd "$data" && exec "$game" --data-dir . "$@") >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    find_window 10 || { fail "no window appeared ($(head -n 3 "$work/game.err"))"; return 1; }
    sleep 2  # the logo lands
    xdotool mousemove --window "$window" 470 350
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
}

# 1. Esc opens the menu, Esc gives back the title.
if start_game; then
    key Escape
    if seen_in "$work/menu.hashes" "$work/menu.png"; then
        pass "Esc on the title opens the menu: the window's frame is the runner's"
    else
        fail "after Esc the window shows none of the runner's menu frames"
    fi
    [[ -n "$menu_shot" ]] && cp "$work/menu.png" "$menu_shot"
    key Escape
    if seen_in "$work/title.hashes" "$work/back.png"; then
        pass "Esc again gives back the title, frame for frame"
    else
        fail "after a second Esc the window shows none of the runner's title frames"
    fi
    # The mouse: a click on Options opens it, two steps of the wheel choose the third line.
    key Escape
    xdotool mousemove --window "$window" 240 221 click 1
    if seen_in "$work/options.hashes" "$work/options.png"; then
        pass "the mouse: a click on Options opens them, as Enter on the line does"
    else
        fail "after a click on Options the window shows none of the runner's frames of the options"
    fi
    xdotool click 5
    sleep 0.2
    xdotool click 5
    if seen_in "$work/mute.hashes" "$work/mute.png"; then
        pass "the mouse: two steps of the wheel move down two lines, as the arrows do"
    else
        fail "after two steps of the wheel the window shows none of the runner's frames"
    fi
    xdotool mousemove --window "$window" 470 350
    key Escape
    key Escape
    # 2. Runs: the second of the list, newest first, watched as the runner draws it.
    second="$data/replays/${kept[1]}"
    updates=$("$sim" --verify "$second" | sed -n 's/.* in \([0-9]*\) updates/\1/p')
    shots=()
    for n in $(seq 1 "$updates"); do shots+=(--shot "$n:$runner/replay$n.bmp"); done
    "$sim" --replay "$second" "${shots[@]}" >/dev/null || fail "the runner could not play ${kept[1]}"
    for n in $(seq 1 "$updates"); do pixels "$runner/replay$n.bmp"; done | sort -u >"$work/replay.hashes"
    key Escape
    key Down
    key Return
    key Down
    key Return
    matched=0 total=0
    end=$((SECONDS + 3))
    while ((SECONDS < end && total < 20)); do
        capture "$work/watch.png"
        total=$((total + 1))
        grep -qx "$(pixels "$work/watch.png")" "$work/replay.hashes" && matched=$((matched + 1))
    done
    # The first captures may still show the list as the replay starts.
    if ((matched >= total - 2 && matched > 5)); then
        pass "Runs: Enter on the second kept run (${kept[1]}) watches it: $matched of $total captures are the runner's --replay frames"
    else
        fail "Runs: $matched of $total captures are the runner's --replay frames of ${kept[1]}"
    fi
    stop_game
fi

# 3. Quit: Esc, Up (round to the last line), Enter; the game ends by itself with status 0.
if start_game; then
    key Escape
    key Up
    key Return
    status=""
    for _ in $(seq 50); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            game_pid=""
            break
        fi
        sleep 0.1
    done
    [[ "$status" == 0 ]] && pass "Quit ends the game with status 0" || fail "after Quit the game's status is '${status:-still running}'"
    stop_game
fi

check_end
