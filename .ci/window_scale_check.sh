#!/usr/bin/env bash
# The window on a 3840 x 2160 screen, checked from outside: shown 3 times over (a 1440 x
# 1080 client area, centred, fixed size) and pixel for pixel the headless runner's frame
# once sampled down; Alt+Enter gives the whole screen with the frame at 6 times, centred,
# black around it, and Alt+Enter again the window; in a game P stops the picture, dimmed,
# while F1 still shows the frame rate, and P again lets it go on; then fullscreen and back
# under a window manager.
#   .ci/window_scale_check.sh build/app/kippeldash [build/runner/kippeldash-sim]
# Needs xvfb, xdotool, x11-utils, imagemagick and openbox. Prints PASS/FAIL lines; exits nonzero on
# any failure.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash [path/to/kippeldash-sim]}")
here=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${2:-$here/build/runner/kippeldash-sim}")
screen_w=3840
screen_h=2160

# No sound device on a build machine: SDL's silent driver, so that stderr holds only what is
# checked here (.ci/sound_check.sh checks the sound).
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "window scale check"
scratch_dir work
wm_pid=""
on_exit '[[ -n "$wm_pid" ]] && kill "$wm_pid"'
display_up "$work/xvfb" "${screen_w}x${screen_h}x24"

# The settled title in its two looks (the caption blinks), from the headless runner; the game
# keeps a record of its own in the empty run directory, so that both show a high score of 0.
mkdir "$work/sim" "$work/run"
(cd "$work/sim" && "$sim" --updates 45 --shot 30:"$work/caption_on.png" --shot 45:"$work/caption_off.png") ||
    give_up "kippeldash-sim could not make the reference frames"

# geometry WINDOW: "left top width height" of its client area.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# block FILE SCALE LEFT TOP: the screen's block at LEFT,TOP sampled down by SCALE.
block() {
    import -window root "$work/screen.png" 2>/dev/null &&
        convert "$work/screen.png" -crop "$((480 * $2))x$((360 * $2))+$3+$4" +repage -sample 480x360 "$1"
}
differing() { { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true; } | awk '{printf "%d", $1}'; }
# shows_title SCALE LEFT TOP: the block is one of the title's two looks (a few tries).
shows_title() {
    local on off
    for _ in 1 2 3 4 5 6; do
        block "$work/block.png" "$@" || return 1
        on=$(differing "$work/block.png" "$work/caption_on.png")
        off=$(differing "$work/block.png" "$work/caption_off.png")
        [[ "$on" == 0 || "$off" == 0 ]] && return 0
        sleep 0.3
    done
    echo "$on / $off pixels differ"
    return 1
}
key() { xdotool keydown "$@"; sleep 0.15; xdotool keyup "$@"; sleep 0.4; }
# placed WHAT "W x H at L,T": the client area is there.
placed() {
    local l t w h
    read -r l t w h < <(geometry "$window")
    if [[ "$w x $h at $l,$t" == "$2" ]]; then pass "$1: client area $2"; else fail "$1: client area $w x $h at $l,$t, not $2"; fi
}

# start_game DIR ARGS...: the game in DIR, its window in $window once it shows (empty if none).
start_game() {
    local dir=$1
    shift
    (cd "$dir" && exec "$game" --data-dir . "$@") >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^Kippel Dash!!$' 2>/dev/null | head -n 1)
        [[ -n "$window" ]] && break
        sleep 0.1
    done
}

start_game "$work/run"
[[ -n "$window" ]] || give_up "no window appeared ($(head -n 3 "$work/game.err"))"

left=$(((screen_w - 1440) / 2)) top=$(((screen_h - 1080) / 2))
placed "3 times over, centred" "1440 x 1080 at $left,$top"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
if grep -q "minimum size: 1440 by 1080" <<<"$hints" && grep -q "maximum size: 1440 by 1080" <<<"$hints"; then
    pass "fixed size at 1440 x 1080"
else
    fail "the window can be resized: $(tr '\n' ' ' <<<"$hints")"
fi
sleep 3  # the logo lands and the caption blinks
if why=$(shows_title 3 "$left" "$top"); then
    pass "sampled down by 3 the window is the runner's title, pixel for pixel"
else
    fail "sampled down by 3 the window is not the runner's title: $why"
fi

xdotool mousemove --window "$window" 240 180
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
key alt+Return
placed "Alt+Enter: the whole screen" "$screen_w x $screen_h at 0,0"
if why=$(shows_title 6 480 0); then
    pass "fullscreen: the centre 2880 x 2160 block, sampled down by 6, is the runner's title"
else
    fail "fullscreen: the centre block is not the runner's title: $why"
fi
convert "$work/screen.png" -fill black -draw "rectangle 480,0 3359,2159" -format '%[fx:maxima]' info: \
    >"$work/border" 2>/dev/null
if [[ "$(cat "$work/border")" == 0 ]]; then
    pass "fullscreen: black around the frame"
else
    fail "fullscreen: the screen around the frame is not black"
fi
key alt+Return
placed "Alt+Enter again: the window" "1440 x 1080 at $left,$top"

# Pause, in a game: the picture stands still and dimmed; F1 still shows the frame rate.
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
key space
sleep 0.5
key p
block "$work/paused1.png" 3 "$left" "$top"
sleep 1
block "$work/paused2.png" 3 "$left" "$top"
title=$(xdotool getwindowname "$window")
# Above the lettering ("Paused", "P to go on") the frame is dimmed.
brightest=$(convert "$work/paused1.png" -crop 480x100+0+0 +repage -format '%[fx:maxima]' info:)
if [[ "$(differing "$work/paused1.png" "$work/paused2.png")" == 0 ]] &&
   awk -v m="$brightest" 'BEGIN { exit !(m <= 0.5) }' && [[ "$title" == "Kippel Dash!! - Paused" ]]; then
    pass "P pauses: two pictures a second apart are the same, dimmed, under \"$title\""
else
    fail "after P: $(differing "$work/paused1.png" "$work/paused2.png") pixels changed in a second, brightest $brightest, title \"$title\""
fi
key F1
sleep 1.2
title=$(xdotool getwindowname "$window")
if [[ "$title" =~ ^"Kippel Dash!! FPS : "([0-9]+)" SkipFrame : "[0-9]+" - Paused"$ ]] &&
   ((BASH_REMATCH[1] >= 10 && BASH_REMATCH[1] <= 31)); then
    pass "paused, F1 shows the frame rate and still says Paused: \"$title\""
else
    fail "paused, after F1 the title is \"$title\""
fi
key p
block "$work/going1.png" 3 "$left" "$top"
sleep 1
block "$work/going2.png" 3 "$left" "$top"
changed=$(differing "$work/going1.png" "$work/going2.png")
if ((changed > 1000)); then
    pass "P again: the game goes on ($changed pixels changed in a second)"
else
    fail "after P again the picture changed in only $changed pixels"
fi

# Under a window manager fullscreen is the manager's: asked for, and given back.
if command -v openbox >/dev/null; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    sleep 0.5
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
    key alt+Return
    sleep 0.5
    placed "under openbox, Alt+Enter: the whole screen" "$screen_w x $screen_h at 0,0"
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
    key alt+Return
    sleep 0.5
    read -r _ _ width height < <(geometry "$window")
    if [[ "$width x $height" == "1440 x 1080" ]]; then
        pass "under openbox, Alt+Enter again: the window, 1440 x 1080"
    else
        fail "under openbox, after the second Alt+Enter the client area is $width x $height"
    fi
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
else
    fail "openbox is not installed: fullscreen under a window manager was not checked"
fi

# On a 2560 x 1440 screen, --scale 16 is lowered to the 3 the screen holds, with one line, and
# --scale auto goes back to the screen's choice, 2.
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null
game_pid=""
xvfb_stop
if xvfb_start "$work/xvfb2" "2560x1440x24" >"$work/xvfb.why"; then
    DISPLAY=$xvfb_display
    mkdir -p "$work/run16"
    for asked in 16 auto; do
        start_game "$work/run16" --scale "$asked"
        if [[ -z "$window" ]]; then
            fail "--scale $asked on 2560 x 1440: no window ($(head -n 3 "$work/game.err"))"
        elif [[ $asked == 16 ]]; then
            placed "--scale 16 on 2560 x 1440: lowered to 3, on the screen" "1440 x 1080 at 560,180"
            if [[ "$(wc -l <"$work/game.err")" == 1 ]] && grep -q "does not fit" "$work/game.err"; then
                pass "--scale 16 on 2560 x 1440 says so: $(cat "$work/game.err")"
            else
                fail "--scale 16 on 2560 x 1440: stderr was \"$(cat "$work/game.err")\""
            fi
        else
            placed "--scale auto after --scale 16: the screen's choice again" "960 x 720 at 800,360"
        fi
        kill "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
        game_pid=""
    done
else
    fail "$(cat "$work/xvfb.why")"
fi

check_end
