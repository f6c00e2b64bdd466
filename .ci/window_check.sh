#!/usr/bin/env bash
# The real window, checked from outside on a virtual display:
#   .ci/window_check.sh build/app/kippeldash
# Starts Xvfb on a free display and runs the game twice, on the bare display and under a
# window manager (openbox, whose frame must not push the client area off centre). Each run
# checks the title, client size, WM_CLASS, centring, fixed size, icon, a frame on screen,
# the frame-rate title after F1, a game after Space, and that a window manager's close ends
# the program with status 0. Then, with no display at all: status 255 and one line on stderr.
# Last, the game ended from outside, each time on a fresh display: the X server stopped at a
# random moment (KD_XSTOPS times, 20 unless told; KD_SEED repeats a series), the window
# destroyed, SIGTERM, SIGHUP and SIGINT.
# Needs xvfb, xdotool, x11-utils, imagemagick, python3-xlib and openbox. Prints PASS/FAIL
# lines; exits nonzero on any failure.
set -uo pipefail

game=$(realpath "${1:?usage: $0 path/to/kippeldash}")
here=$(cd "$(dirname "$0")/.." && pwd)
# The screenshot stays for a look afterwards, at a name of this run's own.
shot=${KD_WINDOW_SHOT:-$(mktemp --suffix=.png /tmp/kd_window.XXXXXX)}
# An odd screen size, so that centring has to truncate: (1025-480)/2 = 272, (771-360)/2 = 205.
screen_w=1025
screen_h=771

# The window's checks count the lines on stderr: SDL's silent sound driver keeps the sound
# from adding its "no sound device" line (.ci/sound_check.sh checks the sound itself).
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "window check"
work=$(mktemp -d)
wm_pid=""
game_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
    xvfb_stop
    wait 2>/dev/null
    rm -rf "$work"
}
on_exit cleanup

xvfb_start "$work/x" "${screen_w}x${screen_h}x24" || give_up "no virtual display"
export DISPLAY=$xvfb_display
echo "Xvfb on $DISPLAY, screen ${screen_w}x${screen_h}"

# Starts the game in directory $1 (its output in game.out and game.err there) and waits for
# its window: sets game_pid and window. Nonzero, the game stopped, when no window appears.
# The stop signals are at their defaults whatever this check inherited: under nohup, or as a
# script's background job, the game would rightly keep the ignored SIGHUP or SIGINT that the
# runs below send it.
start_game() {
    (cd "$1" && XDG_DATA_HOME="$1" exec "${default_signals[@]}" "$game") >"$1/game.out" 2>"$1/game.err" &
    game_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^Kippel Dash!!$' 2>/dev/null | head -n 1)
        [[ -n "$window" ]] && return 0
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$game_pid" 2>/dev/null
    game_pid=""
    return 1
}

# Where a game that stopped answering stands, for the log (when gdb is there).
stack_of_game() {
    command -v gdb >/dev/null || return 0
    echo "the game's threads, as it stands:"
    timeout 20 gdb -p "$game_pid" -batch -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(#|Thread)' | head -n 80
}

# One run of the game; $1 names the setting in the PASS/FAIL lines.
check_game() {
    local setting=$1
    # Any record the game writes stays in the scratch directory, out of the tree and of $HOME.
    if ! start_game "$work"; then
        fail "$setting: no window titled \"Kippel Dash!!\" appeared ($(head -n 3 "$work/game.err"))"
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

    # Read whole first: a pipe that head leaves early breaks xprop's later writes (pipefail).
    icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null || true)
    if head -n 1 <<<"$icon" | grep -q "Icon (32 x 32)"; then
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
    # The first readout may count a part of a second; a second later the rate is the pacer's.
    sleep 1.2
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    if [[ "$title" =~ ^"Kippel Dash!! FPS : "([0-9]+)" SkipFrame : "[0-9]+$ ]] &&
       ((BASH_REMATCH[1] >= 10 && BASH_REMATCH[1] <= 31)); then
        pass "$setting: F1 shows the frame rate: \"$title\""
    else
        fail "$setting: after F1 the title is \"$title\""
        stack_of_game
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
    wm_wait_ready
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

# Ended from outside, each time on a display of its own: the X server stopped, the window
# destroyed, a stop signal. The game has to be gone within 2 s, by its own hand: an exit
# status below 128 (no abort, no core) and one line on stderr, or for a signal the status
# that signal gives. The record file is whole: the old one, or a new record (a game in play
# may well end and beat the old 7), never cut short or left beside a temporary file.
xvfb_stop
xstops=${KD_XSTOPS:-20}
RANDOM=${KD_SEED:-$$}
echo "stopping the X server $xstops times (seed $RANDOM)"
ended_ok=0
slowest=0
end_from_outside() {
    local how=$1 play=$2 delay_ms=$3
    local run="$work/end"
    rm -rf "$run"
    mkdir -p "$run"
    printf '\x07\x00\x00\x00' >"$run/hiscore.cfg"
    local secs moment
    secs=$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))
    moment="$secs s into the $([[ $play == 1 ]] && echo game || echo title)"
    if ! xvfb_start "$run/x" >/dev/null; then
        fail "$how: no virtual display"
        return
    fi
    export DISPLAY=$xvfb_display
    if ! start_game "$run"; then
        fail "$how: no window appeared ($(head -n 3 "$run/game.err"))"
        xvfb_stop
        return
    fi
    if [[ $play == 1 ]]; then
        xdotool windowfocus --sync "$window" keydown space sleep 0.2 keyup space 2>/dev/null
    fi
    sleep "$secs"  # the moment to stop at, not a wait for something

    local want_status="" want_lines=1 start
    start=$(date +%s%N)
    case $how in
        "X server stopped") kill "$xvfb_pid" ;;
        "window destroyed") xdotool windowclose "$window" ;;
        SIG*) kill -s "${how#SIG}" "$game_pid"; want_status=$((128 + $(kill -l "${how#SIG}"))); want_lines=0 ;;
    esac
    local status="" ms=0
    while :; do
        ms=$((($(date +%s%N) - start) / 1000000))
        if ! kill -0 "$game_pid" 2>/dev/null; then
            { wait "$game_pid"; } 2>/dev/null  # no word from bash about a signal it saw
            status=$?
            break
        fi
        ((ms > 2000)) && break
        sleep 0.02
    done
    # The game cannot see the server go before the server closes its connections.
    local server=""
    if [[ $how == "X server stopped" ]]; then
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        server=" (the server itself took $((($(date +%s%N) - start) / 1000000)) ms to go)"
    fi
    if [[ -z "$status" ]]; then
        fail "$how $moment: still running after 2 s"
        kill -9 "$game_pid" 2>/dev/null
    else
        local lines err
        lines=$(wc -l <"$run/game.err")
        err=$(head -c 300 "$run/game.err" | tr '\n' '|')
        if { [[ -n "$want_status" && "$status" == "$want_status" ]] ||
             [[ -z "$want_status" && "$status" -ne 0 && "$status" -lt 128 ]]; } &&
           [[ "$lines" == "$want_lines" ]] &&
           (($(wc -c <"$run/hiscore.cfg") >= 4 && $(wc -c <"$run/hiscore.cfg") <= 8)) &&
           ! compgen -G "$run/hiscore.cfg?*" >/dev/null; then
            pass "$how $moment: gone in $ms ms$server, status $status${err:+, \"${err%|}\"}"
            ended_ok=$((ended_ok + 1))
            ((ms > slowest)) && slowest=$ms
        else
            fail "$how $moment: status $status after $ms ms, $lines line(s) on stderr: ${err:-nothing}; files: $(ls "$run" | tr '\n' ' ')"
        fi
    fi
    game_pid=""
    xvfb_stop
}
for _ in $(seq "$xstops"); do
    end_from_outside "X server stopped" $((RANDOM % 2)) $((RANDOM % 2000))
done
echo "X server stopped $xstops times: $ended_ok ended cleanly, the slowest in $slowest ms"
for how in "window destroyed" SIGTERM SIGHUP SIGINT; do
    end_from_outside "$how" $((RANDOM % 2)) $((RANDOM % 1000))
done

check_end
