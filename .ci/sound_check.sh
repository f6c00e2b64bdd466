#!/usr/bin/env bash
# The sound, checked from outside.
#   .ci/sound_check.sh [GAME]        (GAME defaults to build/app/kippeldash)
# 1. The same samples everywhere: kippeldash-sound-render built for Linux, for Windows (run
#    under Wine) and for the web (run under node) prints the hashes of each sound and tune and
#    of each golden run's stored events, exactly as tests/golden/ holds them.
# 2. A real sound server: Debian's pulseaudio, started here in a private runtime directory
#    with a null sink; the game under Xvfb; the sink's monitor recorded with parec. While a
#    game plays the recording is not silent, after M it is, and the start whoosh in it matches
#    the renderer's (normalised cross-correlation at least 0.9; the music is at 0 for that).
#    The same for the .exe under Wine (its PulseAudio driver).
# 3. The server killed during a game: the game plays on, with one line on stderr; started
#    again, the game takes it within a few seconds (a line on stderr) and is heard in it.
# 4. No server at all: the title shows as soon as on SDL's silent driver, with one line.
# KD_SOUND_WINE=0 leaves out the Windows build and Wine. Needs xvfb, xdotool, pulseaudio,
# pulseaudio-utils, python3-numpy, and for the cross checks mingw-w64, wine and emscripten.
# Prints PASS/FAIL lines; exits nonzero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
game=$(realpath "${1:-$root/build/app/kippeldash}")
renderer=$root/build/tools/sound_render/kippeldash-sound-render
sim=$root/build/runner/kippeldash-sim
with_wine=${KD_SOUND_WINE:-1}

source "$root/.ci/lib.sh"
check_begin "sound check"
tmp=$(mktemp -d /tmp/kd_sound.XXXXXX)
pulse_pid=""
game_pid=""
rec_pid=""
cleanup() {
    [[ -n "$rec_pid" ]] && kill "$rec_pid" 2>/dev/null
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null
    [[ "$with_wine" == 1 ]] && WINEPREFIX=$tmp/prefix wineserver -k 2>/dev/null
    xvfb_stop
    wait 2>/dev/null
    rm -rf "$tmp"
}
on_exit cleanup
[[ -x "$game" && -x "$renderer" && -x "$sim" ]] || give_up "build/ lacks the game, the runner or the renderer"

# --- 1. the same hashes from every build -------------------------------------------------
cat "$root/tests/golden/sounds.hashes" "$root/tests/golden/audio.hashes" >"$tmp/expected"
same_hashes() {
    local what=$1
    shift
    if "$@" "$root/tests/golden" 2>"$tmp/render.err" | tr -d '\r' >"$tmp/got" && diff -q "$tmp/expected" "$tmp/got" >/dev/null; then
        pass "$what: the $(wc -l <"$tmp/got") hashes of tests/golden/"
    else
        fail "$what: $(diff "$tmp/expected" "$tmp/got" | head -n 4 | tr '\n' ' ') $(head -c 200 "$tmp/render.err")"
    fi
}
same_hashes "Linux" "$renderer"
# Build folders of their own: the Wine and web checks build theirs at the same time.
if [[ "$with_wine" == 1 ]]; then
    cmake -S "$root" -B "$root/build-sound-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        nice -n 10 cmake --build "$root/build-sound-win" -j"$(nproc)" --target kippeldash kippeldash-sound-render >"$tmp/win.log" 2>&1 ||
        fail "the Windows build: $(tail -n 5 "$tmp/win.log")"
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    timeout 300 wine wineboot -i >"$tmp/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 3 "$tmp/wineboot.log")"
    wineserver -w
    same_hashes "Windows under Wine" timeout 120 wine "$root/build-sound-win/tools/sound_render/kippeldash-sound-render.exe"
fi
if command -v emcmake >/dev/null; then
    NODE_PATH=/usr/share/nodejs cmake -S "$root" -B "$root/build-sound-web" \
          -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
          -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        NODE_PATH=/usr/share/nodejs nice -n 10 cmake --build "$root/build-sound-web" -j"$(nproc)" --target kippeldash-sound-render \
          >"$tmp/web.log" 2>&1 || fail "the web build: $(tail -n 5 "$tmp/web.log")"
    same_hashes "the web build under node" timeout 120 node "$root/build-sound-web/kippeldash-sound-render.js"
else
    fail "no emscripten for the web build"
fi

# --- 2. a real sound server --------------------------------------------------------------
mkdir -m 700 "$tmp/run"
# Its own runtime and state folders and one socket: nothing of the machine's or the user's.
start_pulse() { sound_server_start "$tmp" && pulse_pid=$sound_server_pid; }
# Whether the server has a stream of the kind: sink-inputs (a player), source-outputs (a recorder).
stream_on_server() { [[ -n $(pactl list short "$1" 2>/dev/null) ]]; }
stop_pulse() {
    sound_server_stop
    pulse_pid=""
}
export PULSE_SERVER=unix:$tmp/run/native

now() { echo $(($(date +%s%N) / 1000000)); }
window=""
find_window() {  # seconds
    local _
    window=""
    for _ in $(seq $(($1 * 10))); do
        window=$(xdotool search --name '^Kippel Dash!!$' 2>/dev/null | head -n 1)
        [[ -n "$window" ]] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Through XTEST to the focused window (Wine reads no synthetic events), held long enough for a frame.
press() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}
stop_game() {
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
}

# Records a game started with "$@" in folder $1: Space, 2.5 s of play, M, 2 s more.
record_game() {
    local what=$1 dir=$tmp/$1
    shift
    mkdir -p "$dir"
    xvfb_start "$dir/x" >/dev/null || { fail "$what: no virtual display"; return; }
    export DISPLAY=$xvfb_display
    # Small fragments: by default the server hands a recording over in pieces of 2 s.
    parec --latency-msec=20 -d kd.monitor --format=s16le --rate=48000 --channels=2 --raw >"$dir/rec.raw" 2>"$dir/parec.err" &
    rec_pid=$!
    (cd "$dir" && XDG_DATA_HOME=$dir exec "$@") >"$dir/game.out" 2>"$dir/game.err" &
    game_pid=$!
    if ! find_window 60; then
        fail "$what: no window appeared ($(head -n 3 "$dir/game.err"))"
    else
        sleep 1.5  # the device opens after the first frame
        # A stream just started on the server skips in its first half second under Wine: the
        # whoosh waits for the game's stream and a second of it.
        wait_until 20 stream_on_server sink-inputs
        sleep 1
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
        local space m
        space=$(now)
        press space
        sleep 2.5
        m=$(now)
        press m
        sleep 2
        kill -INT "$rec_pid" 2>/dev/null
        wait "$rec_pid" 2>/dev/null
        rec_pid=""
        local line
        while IFS= read -r line; do
            case $line in PASS:*) pass "$what: ${line#PASS: }" ;; *) fail "$what: ${line#FAIL: }" ;; esac
        done < <(/usr/bin/python3 "$root/.ci/sound/recording.py" "$dir/rec.raw" "$tmp/renders/start.wav" \
                    "$(awk -v a="$m" -v b="$space" 'BEGIN { print (a - b) / 1000 }')" 2>&1)
    fi
    stop_game
    [[ -n "$rec_pid" ]] && kill "$rec_pid" 2>/dev/null
    rec_pid=""
    xvfb_stop
}

mkdir -p "$tmp/renders"
"$sim" --render-sounds "$tmp/renders" >/dev/null || fail "kippeldash-sim --render-sounds"
if start_pulse; then
    pass "pulseaudio with a null sink in $tmp/run"
    record_game "the game on PulseAudio" "$game" --data-dir . --music-volume 0
    if [[ "$with_wine" == 1 ]]; then
        record_game "the .exe under Wine on PulseAudio" wine "$root/build-sound-win/app/kippeldash.exe" --data-dir . \
            --music-volume 0
    fi

    # --- 3. the server goes away during a game -------------------------------------------
    dir=$tmp/gone
    mkdir -p "$dir"
    if xvfb_start "$dir/x" >/dev/null; then
        export DISPLAY=$xvfb_display
        (cd "$dir" && XDG_DATA_HOME=$dir exec "$game" --data-dir .) >"$dir/game.out" 2>"$dir/game.err" &
        game_pid=$!
        if find_window 60; then
            sleep 1.5
            timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
            press space
            sleep 0.5
            stop_pulse
            sleep 2
            if kill -0 "$game_pid" 2>/dev/null && [[ $(wc -l <"$dir/game.err") == 1 ]] &&
               grep -q "sound device went away" "$dir/game.err"; then
                pass "the server killed in a game: the game plays on, \"$(cat "$dir/game.err")\""
            else
                fail "the server killed in a game: $(kill -0 "$game_pid" 2>/dev/null && echo running || echo ended), stderr: $(head -c 300 "$dir/game.err")"
            fi
            # --- 3b. the server back: the game takes it again within a few seconds ----------
            if start_pulse; then
                begin=$(now)
                parec --latency-msec=20 -d kd.monitor --format=s16le --rate=48000 --channels=2 --raw \
                    >"$dir/back.raw" 2>"$dir/parec.err" &
                rec_pid=$!
                wait_until 5 stream_on_server source-outputs  # the recording under way
                back_ms=""
                wait_until 10 grep -q "sound device is back" "$dir/game.err" && back_ms=$(($(now) - begin))
                sleep 2
                kill -INT "$rec_pid" 2>/dev/null
                wait "$rec_pid" 2>/dev/null
                rec_pid=""
                rms=$(/usr/bin/python3 -c 'import sys, numpy as n; a = n.fromfile(sys.argv[1], "<i2").astype(float); print(int(n.sqrt(n.mean(a * a))) if len(a) else 0)' "$dir/back.raw")
                if [[ -n "$back_ms" && "$back_ms" -le 5000 && "$rms" -gt 100 ]] && kill -0 "$game_pid" 2>/dev/null; then
                    pass "the server started again: the game takes it within $back_ms ms of the server being up, and is heard (RMS $rms of 32768)"
                else
                    fail "the server started again: taken ${back_ms:-never} ms after, RMS ${rms:-none} over $(stat -c %s "$dir/back.raw") bytes, stderr: $(head -c 300 "$dir/game.err") $(head -c 200 "$dir/parec.err")"
                fi
            else
                fail "the server did not start again"
            fi
        else
            fail "the server killed in a game: no window ($(head -n 3 "$dir/game.err"))"
        fi
        stop_game
        xvfb_stop
    fi
else
    fail "no sound server to play to"
fi
[[ -n "$pulse_pid" ]] && stop_pulse

# --- 4. no server at all -----------------------------------------------------------------
# Milliseconds from the start to the window, with what is given in the environment.
time_to_window() {
    local dir=$tmp/start_$1
    shift
    mkdir -p "$dir"
    xvfb_start "$dir/x" >/dev/null || return 1
    export DISPLAY=$xvfb_display
    local begin
    begin=$(now)
    (cd "$dir" && exec env "$@" XDG_DATA_HOME="$dir" "$game" --data-dir .) >"$dir/game.out" 2>"$dir/game.err" &
    game_pid=$!
    find_window 10 && echo $(($(now) - begin))
    sleep 1  # the device is looked for after the first frame
    stop_game
    xvfb_stop
}
best() {  # the quickest of three starts
    local best="" ms
    for _ in 1 2 3; do
        ms=$(time_to_window "$@") || return 1
        [[ -z "$best" || "$ms" -lt "$best" ]] && best=$ms
    done
    echo "$best"
}
silent_ms=$(best silent SDL_AUDIODRIVER=dummy)
none_ms=$(best none PULSE_SERVER=unix:$tmp/no-such-server)
lines=$(wc -l <"$tmp/start_none/game.err" 2>/dev/null || echo 0)
if [[ -n "$none_ms" && -n "$silent_ms" && "$none_ms" -le $((silent_ms + 150)) && "$lines" == 1 ]]; then
    pass "no sound server: the window in $none_ms ms (SDL's silent driver: $silent_ms ms), \"$(cat "$tmp/start_none/game.err")\""
else
    fail "no sound server: the window in ${none_ms:-never} ms (silent driver: ${silent_ms:-never} ms), stderr: $(head -c 300 "$tmp/start_none/game.err" 2>/dev/null)"
fi

check_end
