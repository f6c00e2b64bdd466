#!/usr/bin/env bash
# The real window, checked from outside on a virtual display:
#   .ci/window_check.sh build/app/kippeldash
# Starts Xvfb on a free display and runs the game twice, on the bare display and under a
# window manager (openbox, whose frame must not push the client area off centre). Each run
# checks the title, client size, WM_CLASS, centring, fixed size, icon, a frame on screen,
# the frame-rate title after F1, a game after Space, and that a window manager's close ends
# the program with status 0. Then, with no display at all: status 255 and one line on stderr.
# Needs xvfb, xdotool, x11-utils, imagemagick, python3-xlib and openbox. Prints PASS/FAIL
# lines; exits nonzero on any failure.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash}")
here=$(cd "$(dirname "$0")/.." && pwd)
shot=${KD_WINDOW_SHOT:-/tmp/kd_window.png}
# An odd screen size, so that centring has to truncate: (1025-480)/2 = 272, (771-360)/2 = 205.
screen_w=1025
screen_h=771

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
game_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
    fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
    exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
echo "Xvfb on $DISPLAY, screen ${screen_w}x${screen_h}"

# One run of the game; $1 names the setting in the PASS/FAIL lines.
check_game() {
    local setting=$1
    # The game writes hiscore.cfg into its current directory: keep it out of the tree.
    (cd "$work" && exec "$game") >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!

    local window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^Kippel Dash!!$' 2>/dev/null | head -n 1)
        [[ -n "$window" ]] && break
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ -z "$window" ]]; then
        fail "$setting: no window titled \"Kippel Dash!!\" appeared ($(head -n 3 "$work/game.err"))"
        kill "$game_pid" 2>/dev/null
        game_pid=""
        return
    fi
    pass "$setting: a window titled \"Kippel Dash!!\" appeared"
    sleep 0.5  # a window manager frames and places the window meanwhile

    local info width height left top
    info=$(xwininfo -id "$window")
    field() { awk -F: -v k="$1" '$1 ~ k {gsub(/ /, "", $2); print $2}' <<<"$info"; }
    width=$(field "^  Width") height=$(field "^  Height")
    left=$(field "Absolute upper-left X") top=$(field "Absolute upper-left Y")
    if [[ "$width" == 480 && "$height" == 360 ]]; then
        pass "$setting: client area 480 x 360"
    else
        fail "$setting: client area ${width} x ${height}, not 480 x 360"
    fi

    local want_left=$(((screen_w - 480) / 2)) want_top=$(((screen_h - 360) / 2))
    if [[ "$left" == "$want_left" && "$top" == "$want_top" ]]; then
        pass "$setting: client area centred on the screen at ${left},${top}"
    else
        fail "$setting: client area at ${left},${top}, not centred at ${want_left},${want_top}"
    fi

    local class hints
    class=$(xprop -id "$window" WM_CLASS)
    if [[ "$class" == 'WM_CLASS(STRING) = "kippeldash", "kippeldash"' ]]; then
        pass "$setting: WM_CLASS is kippeldash"
    else
        fail "$setting: WM_CLASS: $class"
    fi

    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    if grep -q "minimum size: 480 by 360" <<<"$hints" && grep -q "maximum size: 480 by 360" <<<"$hints"; then
        pass "$setting: fixed size (minimum = maximum = 480 x 360)"
    else
        fail "$setting: the window can be resized: $(tr '\n' ' ' <<<"$hints")"
    fi

    if xprop -id "$window" _NET_WM_ICON | head -n 1 | grep -q "Icon (32 x 32)"; then
        pass "$setting: the window has the 32 x 32 icon"
    else
        fail "$setting: no 32 x 32 icon on the window"
    fi

    # The picture: the frame reaches the screen, not a black or empty window.
    local mean
    if import -window root "$shot" 2>/dev/null; then
        mean=$(convert "$shot" -crop "480x360+${left}+${top}" +repage -format '%[fx:mean]' info: 2>/dev/null)
        if awk -v m="${mean:-0}" 'BEGIN { exit !(m > 0.05) }'; then
            pass "$setting: the window shows a frame (screenshot: $shot)"
        else
            fail "$setting: the window looks black (mean ${mean:-?}; screenshot: $shot)"
        fi
    else
        fail "$setting: could not take a screenshot"
    fi

    # F1 held over a few frames: the loop samples the keyboard once a frame.
    xdotool mousemove --window "$window" 240 180
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown F1
    sleep 0.2
    xdotool keyup F1
    local title=""
    local fps_title='^Kippel Dash!! FPS : [0-9]+ SkipFrame : [0-9]+$'
    for _ in $(seq 30); do
        title=$(xdotool getwindowname "$window" 2>/dev/null)
        [[ "$title" =~ $fps_title ]] && break
        sleep 0.1
    done
    if [[ "$title" =~ $fps_title ]]; then
        pass "$setting: F1 shows the frame rate: \"$title\""
    else
        fail "$setting: after F1 the title is \"$title\""
    fi

    # A start key: the title gives way to a game, and the screen follows.
    xdotool keydown space
    sleep 0.2
    xdotool keyup space
    sleep 0.5
    local change
    if import -window root "$work/game.png" 2>/dev/null; then
        change=$(compare -metric AE -fuzz 2% -extract "480x360+${left}+${top}" "$shot" "$work/game.png" null: 2>&1 | cut -d' ' -f1)
        if awk -v c="${change:-0}" 'BEGIN { exit !(c > 20000) }'; then
            pass "$setting: Space starts a game: the picture changed ($change of 172800 pixels)"
        else
            fail "$setting: after Space the picture barely changed (${change:-?} pixels)"
        fi
    else
        fail "$setting: could not take a screenshot after Space"
    fi

    # Closed as a window manager's close button does it.
    if /usr/bin/python3 "$here/tools/window/wm_delete.py" "$window"; then
        local status=""
        for _ in $(seq 50); do
            if ! kill -0 "$game_pid" 2>/dev/null; then
                wait "$game_pid"
                status=$?
                break
            fi
            sleep 0.1
        done
        if [[ "$status" == 0 ]]; then
            pass "$setting: WM_DELETE_WINDOW ends the program with status 0"
        elif [[ -z "$status" ]]; then
            fail "$setting: the program was still running 5 s after WM_DELETE_WINDOW"
        else
            fail "$setting: after WM_DELETE_WINDOW the program exited with status $status"
        fi
    else
        fail "$setting: could not send WM_DELETE_WINDOW"
    fi
    kill "$game_pid" 2>/dev/null
    game_pid=""
}

check_game "bare display"

if command -v openbox >/dev/null; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    check_game "under openbox"
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
else
    fail "openbox is not installed: the check under a window manager did not run"
fi

# No display at all: status 255 (-1) and one line saying why.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$game") >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
lines=$(wc -l <"$work/nodisplay.err")
if [[ "$status" == 255 && "$lines" == 1 ]]; then
    pass "with no display: status 255 and one line: $(cat "$work/nodisplay.err")"
else
    fail "with no display: status $status and $lines lines on stderr: $(head -c 300 "$work/nodisplay.err")"
fi

if ((failures > 0)); then
    echo "window check: $failures failure(s)"
    exit 1
fi
echo "window check: all passed"
