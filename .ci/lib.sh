# The checks' one convention; sourced by each .ci/*_check.sh, not run.
#
#   check_begin NAME        starts the counts; when the script ends, however it ends, the
#                           cleanups run, one line says "NAME: N passed, N failed" and the status
#                           is 1 when anything failed (an unexpected end counts as a failure)
#   pass TEXT, fail TEXT    a PASS or FAIL line, counted
#   expect WHAT WANTED GOT  pass when GOT is WANTED, else fail saying both
#   give_up TEXT            a FAIL line for a step the rest cannot do without; ends the check
#   check_end               ends the check here
#   on_exit COMMAND         run when the check ends, the last given first
#   scratch_dir VAR [TEMPLATE]  a temporary folder in $VAR, removed when the check ends,
#                           after the cleanups
#   wait_until SECONDS COMMAND...  runs COMMAND every 0.1 s until it succeeds; false when it
#                           has not within SECONDS
#   "${default_signals[@]}" COMMAND...  COMMAND with the stop signals as a program gets them
#                           by default, whatever this shell inherited (nohup ignores SIGHUP, a
#                           script's background job SIGINT and SIGQUIT); exec-able
#   xvfb_start DIR [SCREEN], xvfb_stop, wm_wait_ready   a private X display (.ci/xvfb.sh)
#   display_up DIR [SCREEN] xvfb_start, DISPLAY exported, or give_up saying why
#   game_pid, stop_game     the program under test, started in the background by the check;
#                           stop_game ends it and waits (when the check ends, before the display)
#   sound_server_start DIR, sound_server_stop   a private PulseAudio with a null sink "kd";
#                           sets sound_server (for PULSE_SERVER) and sound_server_pid
#   board_start SERVER LOG ARGUMENT...  kippeldash-server on 127.0.0.1, a free port; sets
#                           board_pid and board_port once it listens (20 s at most)
#   board_listening PID LOG the same for a server the check started itself (another user, a
#                           limit), told to listen on 127.0.0.1:0
#   board_stop [SIGNAL]     ends it (or the server whose pid board_pid was given) and waits
_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$_lib_dir/xvfb.sh"

check_name=${check_name:-check}
check_passed=0
check_failed=0
_check_cleanups=()
_check_scratch=()
_check_ended=""
_check_shell=""

check_begin() {
    check_name=$1
    _check_shell=$BASHPID
    trap _check_finish EXIT
}
pass() { echo "PASS: $*"; check_passed=$((check_passed + 1)); }
fail() { echo "FAIL: $*"; check_failed=$((check_failed + 1)); }
expect() {
    if [[ "$3" == "$2" ]]; then pass "$1"; else fail "$1: wanted $2, got $3"; fi
}
give_up() {
    fail "$* (the rest of the check cannot run)"
    _check_ended=1
    exit 1
}
check_end() {
    _check_ended=1
    exit 0
}
on_exit() { _check_cleanups+=("$*"); }

_check_finish() {
    local status=$? i
    # A child of the check stopped between its fork and its exec still holds this trap.
    [[ $BASHPID == "$_check_shell" ]] || return "$status"
    if [[ -z "$_check_ended" && $status -ne 0 ]]; then
        fail "the check ended early, with status $status"
    fi
    for ((i = ${#_check_cleanups[@]} - 1; i >= 0; i--)); do
        eval "${_check_cleanups[i]}" >/dev/null 2>&1 || true
    done
    # Last, once nothing the check started can write there any more.
    [[ ${#_check_scratch[@]} -eq 0 ]] || rm -rf "${_check_scratch[@]}"
    echo "$check_name: $check_passed passed, $check_failed failed"
    exit $((check_failed > 0))
}

scratch_dir() {
    local made
    made=$(mktemp -d "${2:-/tmp/kd_check.XXXXXX}") || give_up "no temporary folder"
    printf -v "$1" '%s' "$made"
    _check_scratch+=("$made")
}

wait_until() {
    local seconds=$1 tries
    shift
    for ((tries = seconds * 10; tries > 0; tries--)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

default_signals=(env --default-signal=HUP,INT,QUIT,TERM,PIPE)

display_up() {
    mkdir -p "$1"
    xvfb_start "$@" >"$1/why" || give_up "$(cat "$1/why")"
    export DISPLAY=$xvfb_display
    echo "Xvfb on $DISPLAY${2:+, screen $2}"
}

game_pid=""
stop_game() {
    if [[ -n "$game_pid" ]]; then kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; fi
    game_pid=""
}

sound_server=""
sound_server_pid=""
sound_server_start() {
    local dir=$1
    mkdir -p "$dir/state"
    mkdir -p -m 700 "$dir/run"
    # Its own runtime and state folders and one socket: nothing of the machine's or the user's.
    XDG_RUNTIME_DIR=$dir/run HOME=$dir PULSE_RUNTIME_PATH=$dir/run/pulse PULSE_STATE_PATH=$dir/state \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
        -L "module-native-protocol-unix socket=$dir/run/native auth-anonymous=1" \
        -L "module-null-sink sink_name=kd rate=48000 channels=2 format=s16le" >"$dir/pulse.log" 2>&1 &
    sound_server_pid=$!
    sound_server=unix:$dir/run/native
    local _
    for _ in $(seq 100); do
        PULSE_SERVER=$sound_server pactl info >/dev/null 2>&1 && return 0
        kill -0 "$sound_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "pulseaudio did not start: $(grep -v '^W:' "$dir/pulse.log" | tail -n 3)"
    sound_server_stop
    return 1
}
sound_server_stop() {
    [[ -n "$sound_server_pid" ]] || return 0
    kill "$sound_server_pid" 2>/dev/null
    wait "$sound_server_pid" 2>/dev/null
    sound_server_pid=""
}

board_pid=""
board_port=""
_board_log=""
_board_port_said() {
    board_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$_board_log")
    [[ -n "$board_port" ]] || ! kill -0 "$board_pid" 2>/dev/null
}
board_start() {
    local server=$1
    _board_log=$2
    shift 2
    : >"$_board_log"
    "$server" --listen 127.0.0.1:0 "$@" >"$_board_log" 2>&1 &
    board_listening $! "$_board_log"
}
board_listening() {
    board_pid=$1 _board_log=$2
    wait_until 20 _board_port_said
    [[ -n "$board_port" ]] && return 0
    echo "the server did not start: $(tail -n 3 "$_board_log")"
    board_stop
    return 1
}
board_stop() {
    [[ -n "$board_pid" ]] || return 0
    # Only while it is still this shell's own: a number whose process ended may be another's now.
    if [[ "$(ps -o ppid= -p "$board_pid" 2>/dev/null | tr -d ' ')" == "$BASHPID" ]]; then
        kill "-${1:-TERM}" "$board_pid" 2>/dev/null
        wait "$board_pid" 2>/dev/null
    fi
    board_pid=""
}
on_exit 'board_stop KILL; sound_server_stop; xvfb_stop'
on_exit stop_game  # the game first, so that it does not see its display vanish under it
