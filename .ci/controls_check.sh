#!/usr/bin/env bash
# The controls in the real window on a virtual display, against the headless runner:
#   .ci/controls_check.sh build/app/kippeldash [build/runner/kippeldash-sim] [PAUSED.png]
# With up=W, down=S and practice_keys=0 in settings.cfg, W held from the title gives the
# runner's frames of a game with Up held, a digit pressed meanwhile changing nothing; a game
# with a tap of W and of 1 keeps its record. F11 then Esc gives the window back; Esc in a game
# pauses it, lettered, and a second Esc does not go on (the paused frame is saved to PAUSED.png
# when given). With speed=50 F1 reads 15 frames a second, and a game that beats the record
# leaves the record file as it was.
# Needs xvfb, xdotool, x11-utils and imagemagick. Prints PASS/FAIL lines; exits nonzero on any
# failure.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash [path/to/kippeldash-sim] [paused.png]}")
here=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${2:-$here/build/runner/kippeldash-sim}")
paused_shot=${3:-}
screen_w=1025
screen_h=771
# No sound device on a build machine: SDL's silent driver (.ci/sound_check.sh checks the sound).
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "controls check"
source "$here/.ci/screen.sh"
scratch_dir work
display_up "$work/xvfb" "${screen_w}x${screen_h}x24"

# The pixels of a picture as one hash, whatever its file format.
pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
# frames NAME KEYS UPDATES [RECORD-FILE]: the hashes of the runner's frames after updates 1..UPDATES
# of a game (of the title when KEYS is "title") into NAME.hashes, one a line.
frames() {
    local dir="$work/$1" start=game
    mkdir -p "$dir"
    [[ "$2" == title ]] && start=title || printf '%b' "$2" >"$dir/keys"
    [[ -n "${4:-}" ]] && cp "$4" "$dir/hiscore.cfg"
    local shots=() n
    for n in $(seq "$3"); do shots+=(--shot "$n:$dir/$n.bmp"); done
    (cd "$dir" && "$sim" --start "$start" $([[ -f keys ]] && echo --keys keys) --updates "$3" "${shots[@]}") ||
        give_up "kippeldash-sim could not draw $1"
    for n in $(seq "$3"); do pixels "$dir/$n.bmp"; done >"$dir.hashes"
}
# start_in DIR [OPTION...]: the game with its data in DIR; sets game_pid, window, x y w h.
start_in() {
    local dir=$1
    shift
    (cd "$dir" && exec "$game" --data-dir . "$@") >"$dir/game.out" 2>"$dir/game.err" &
    game_pid=$!
    find_window 10 || give_up "no window appeared ($(head -n 3 "$dir/game.err"))"
    sleep 2  # the logo lands
    xdotool mousemove --window "$window" 240 180
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
}
key() { xdotool keydown "$@"; sleep 0.15; xdotool keyup "$@"; sleep 0.3; }
hex() { od -An -tx1 "$1" | tr -d ' \n'; }

frames held_up '1 UP\n' 120
frames unsteered '' 120
frames title title 60

# W and S steer; the digits do nothing.
mkdir "$work/ws"
printf 'scale=1\nup=W\ndown=S\npractice_keys=0\n' >"$work/ws/settings.cfg"
start_in "$work/ws"
xdotool keydown w
matched=0 steered=0 other=0 updates=""
end=$((SECONDS + 3))  # 90 updates; the runner drew 120
while ((SECONDS < end)); do
    capture "$work/shot.png"
    hash=$(pixels "$work/shot.png")
    if grep -qx "$hash" "$work/held_up.hashes"; then
        matched=$((matched + 1))
        updates+=" $(grep -nx "$hash" "$work/held_up.hashes" | head -n 1 | cut -d: -f1)"
        grep -qx "$hash" "$work/unsteered.hashes" || steered=$((steered + 1))
    elif ! grep -qx "$hash" "$work/title.hashes"; then
        other=$((other + 1))
    fi
    ((matched == 2)) && key 5  # practice keys off: level 4 would change the trees' speed
done
xdotool keyup w
if ((steered > 0 && other == 0)); then
    pass "up=W: holding W, $matched captures are the runner's frames of a game with Up held (updates$updates; $steered steered), a 5 pressed in between"
else
    fail "up=W: holding W, $matched captures matched the runner's frames with Up held (updates$updates; $steered steered), $other matched nothing"
fi
stop_game

# A game with W and a digit pressed is still recorded.
rm -f "$work/ws/hiscore.cfg"
start_in "$work/ws"
key space
sleep 0.2
key w 1
sleep 6  # the game ends
record=$(hex "$work/ws/hiscore.cfg" 2>/dev/null)
if [[ -n "$record" && "$record" != 00000000 ]]; then
    pass "practice_keys=0: a game with W and 1 pressed set the record ($record)"
else
    fail "practice_keys=0: after a game with W and 1 pressed the record is '${record:-missing}'"
fi

# Esc leaves fullscreen; in a game it pauses, with the lettering, and does not go on.
key F11
read -r _ _ fw fh < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
key Escape
sleep 0.3
find_window 2
if [[ "$fw x $fh" == "$screen_w x $screen_h" && "$w x $h" == "480 x 360" ]]; then
    pass "F11 gives the whole screen ($fw x $fh), Esc the window back ($w x $h at $x,$y)"
else
    fail "F11 gave $fw x $fh, Esc then $w x $h"
fi
key space
sleep 1
key Escape
capture "$work/paused.png"
sleep 0.5
key Escape
capture "$work/paused_again.png"
title=$(xdotool getwindowname "$window")
# Dimmed, the frame is at most half bright; the lettering is brighter.
band=$(convert "$work/paused.png" -crop 480x100+0+0 +repage -format '%[fx:maxima]' info:)
letters=$(convert "$work/paused.png" -crop 200x110+140+125 +repage -format '%[fx:maxima]' info:)
if [[ "$title" == "Kippel Dash!! - Paused" && "$(differing "$work/paused.png" "$work/paused_again.png")" == 0 ]] &&
   awk -v b="$band" -v l="$letters" 'BEGIN { exit !(b <= 0.5 && l > 0.9) }'; then
    pass "Esc pauses a game (\"$title\"), lettered over the dimmed frame, and a second Esc does not go on"
else
    fail "after Esc: title \"$title\", brightest $band above the lettering and $letters in it, $(differing "$work/paused.png" "$work/paused_again.png") pixels changed after a second Esc"
fi
[[ -n "$paused_shot" ]] && cp "$work/paused.png" "$paused_shot"
key p
stop_game

# Half speed: 15 frames a second, and a game that beats the record keeps none.
printf '\001\000\000\000' >"$work/record_1"
frames title_record_1 title 60 "$work/record_1"
mkdir "$work/slow"
printf 'scale=1\nspeed=50\n' >"$work/slow/settings.cfg"
cp "$work/record_1" "$work/slow/hiscore.cfg"
start_in "$work/slow"
key F1
sleep 2.5  # the first readout counts a part of a second
# A window closes on the first frame past its second, so a steady 15 reads 15 or 16; one
# second on a busy machine can read less, so up to three readings.
rate_ok=""
for _ in 1 2 3; do
    title=$(xdotool getwindowname "$window")
    if [[ "$title" =~ ^"Kippel Dash!! FPS : "(15|16)" SkipFrame : " ]]; then
        rate_ok=yes
        break
    fi
    sleep 1.5
done
if [[ -n "$rate_ok" ]]; then
    pass "speed=50: \"$title\""
else
    fail "speed=50: the title reads \"$title\""
fi
key space
sleep 10  # 126 updates at 15 a second: the hero touches a tree with 9 points
back=0
for _ in $(seq 10); do
    capture "$work/shot.png"
    grep -qx "$(pixels "$work/shot.png")" "$work/title_record_1.hashes" && { back=1; break; }
    sleep 0.3
done
record=$(hex "$work/slow/hiscore.cfg")
if ((back)) && [[ "$record" == 01000000 ]]; then
    pass "speed=50: after a game of 9 points the title shows the record of 1, and the file still holds it"
else
    fail "speed=50: after a game the title is back: $back, the file holds $record"
fi
stop_game

check_end
