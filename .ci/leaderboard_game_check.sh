#!/usr/bin/env bash
# The game as the leaderboard's client, for real: a server on 127.0.0.1 (SQLite), the game on
# a virtual display with leaderboard= and player_name= in its settings.cfg. A game is played
# with keys sent to the window until it sets a record, and the board then lists that run
# under the player's name, its replay byte for byte the game's best-run.kdreplay. Started
# again with a run left in replays/outbox/, the game sends it. Then --top prints the board.
# Last, wrong and hostile boards (.ci/hostile_board.py): the runs waiting stay in the outbox
# with one line naming the status, a file over 64 KB is never sent, and --top against an
# endless, a trickled and a silent answer ends within seconds in little memory.
#   .ci/leaderboard_game_check.sh [BUILD_DIR]     (build/ unless told)
# Prints PASS/FAIL lines and "N passed, N failed"; exits nonzero on any failure.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
game=$build/app/kippeldash

# No sound device on a build machine: SDL's silent driver, so that stderr holds only what is
# checked here (.ci/sound_check.sh checks the sound).
export SDL_AUDIODRIVER=dummy

source "$here/.ci/lib.sh"
check_begin "leaderboard game check"
work=$(mktemp -d -t kd-leaderboard-game.XXXXXX)
server_pid="" game_pid="" hostile_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    [[ -n "$hostile_pid" ]] && kill "$hostile_pid" 2>/dev/null
    xvfb_stop
    wait 2>/dev/null
    rm -rf "$work"
}
on_exit cleanup

board_start "$build/server/kippeldash-server" "$work/server.log" --db "sqlite:$work/board.db" ||
    give_up "the server started: $(cat "$work/server.log")"
server_pid=$board_pid
board=http://127.0.0.1:$board_port

data=$work/data
mkdir -p "$data/replays/outbox" "$work/made"
printf 'leaderboard=%s\nplayer_name=ci player\nattract=0\n' "$board" >"$data/settings.cfg"
"$build/tests/kd_make_replays" "$work/made" 1 >/dev/null

xvfb_start "$work/x" || give_up "no virtual display"
export DISPLAY=$xvfb_display
start_game() {  # sets game_pid and window
    "$game" --data-dir "$data" >>"$work/game.out" 2>>"$work/game.err" &
    game_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^Kippel Dash!!$' 2>/dev/null | head -n 1)
        [[ -n "$window" ]] && return 0
        sleep 0.1
    done
    return 1
}
stop_game() {
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
}
start_game || give_up "the game's window: $(cat "$work/game.err")"
pass "the game runs with a leaderboard set"

# Games with keys held at random until one sets a record (any score above 0 on a new record).
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
RANDOM=7
for _ in $(seq 240); do  # 120 s at most
    [[ -f "$data/best-run.kdreplay" ]] && break
    key=$([[ $((RANDOM % 2)) == 0 ]] && echo Up || echo Down)
    xdotool keydown space keyup space keydown "$key" sleep 0.$((RANDOM % 4 + 1)) keyup "$key" 2>/dev/null
done
if [[ -f "$data/best-run.kdreplay" ]]; then
    pass "a game set a record"
else
    fail "no game set a record in two minutes"
fi

best=""
for _ in $(seq 100); do  # the post runs beside the game: 10 s at most
    best=$(curl -s "$board/api/v1/top?limit=1" | python3 -c 'import json,sys; r=json.load(sys.stdin)["runs"]; print(r[0]["id"] if r else "")' 2>/dev/null)
    [[ -n "$best" ]] && break
    sleep 0.1
done
curl -s -o "$work/posted" "$board/api/v1/runs/$best/replay"
if [[ -n "$best" ]] && cmp -s "$work/posted" "$data/best-run.kdreplay"; then
    pass "the board lists the record run, byte for byte the game's best-run.kdreplay ($(curl -s "$board/api/v1/top?limit=1"))"
else
    fail "the record run is not on the board: $(curl -s "$board/api/v1/top") / $(cat "$work/game.err")"
fi
if curl -s "$board/" | grep -q '<td>ci player</td>'; then
    pass "the board's page shows the player"
else
    fail "the board's page"
fi
stop_game

# A run an earlier start could not send goes at the next start.
cp "$work/made/run-001.kdreplay" "$data/replays/outbox/run-left-over.kdreplay"
start_game || fail "the game's window, again"
for _ in $(seq 100); do  # 10 s at most
    [[ -z $(ls -A "$data/replays/outbox") ]] && break
    sleep 0.1
done
curl -s -o "$work/posted" "$board/api/v1/runs/$((best + 1))/replay"
if [[ -z $(ls -A "$data/replays/outbox") ]] && cmp -s "$work/posted" "$work/made/run-001.kdreplay"; then
    pass "the run left in the outbox went at the next start"
else
    fail "the outbox at start: $(ls "$data/replays/outbox") $(curl -s "$board/api/v1/runs/$((best + 1))")"
fi
stop_game

if "$game" --data-dir "$data" --top >"$work/top.txt" 2>&1 && grep -q '^   1  ci player ' "$work/top.txt"; then
    pass "--top prints the board: $(sed -n 2p "$work/top.txt")"
else
    fail "--top: $(cat "$work/top.txt")"
fi
if ! "$game" --top --leaderboard "http://127.0.0.1:1" >"$work/top.txt" 2>&1 && [[ $(wc -l <"$work/top.txt") == 1 ]]; then
    pass "--top with no board there: one line, $(cat "$work/top.txt")"
else
    fail "--top with no board there: $(cat "$work/top.txt")"
fi

# start_hostile MODE: sets hostile (its URL); its requests go to $work/hostile.log.
start_hostile() {
    rm -f "$work/hostile.port"
    : >"$work/hostile.log"
    /usr/bin/python3 "$here/.ci/hostile_board.py" "$1" "$work/hostile.port" "$work/hostile.log" &
    hostile_pid=$!
    for _ in $(seq 100); do [[ -s "$work/hostile.port" ]] && break; sleep 0.1; done
    hostile=http://127.0.0.1:$(cat "$work/hostile.port")
}
stop_hostile() {
    kill "$hostile_pid" 2>/dev/null
    wait "$hostile_pid" 2>/dev/null
    hostile_pid=""
}

# Three runs waiting and a 100 MB file, against a proxy's 400 page and a 201 with no run.
rm -f "$data/replays/outbox/"*
"$build/tests/kd_make_replays" "$work/made" 4 >/dev/null
for i in 2 3 4; do cp "$work/made/run-00$i.kdreplay" "$data/replays/outbox/"; done
head -c 100M /dev/zero >"$data/replays/outbox/run-huge.kdreplay"
for mode in page400 garbage201; do
    start_hostile "$mode"
    printf 'leaderboard=%s\nplayer_name=ci player\nattract=0\n' "$hostile" >"$data/settings.cfg"
    : >"$work/game.err"
    start_game || fail "$mode: the game's window"
    for _ in $(seq 100); do [[ -s "$work/hostile.log" ]] && break; sleep 0.1; done
    sleep 1
    stop_game
    stop_hostile
    kept=$(ls "$data/replays/outbox" | wc -l)
    sent=$(awk '$1 == "POST" && $3 > 65536' "$work/hostile.log" | wc -l)
    status=$([[ $mode == page400 ]] && echo 400 || echo 201)
    said=$(cat "$work/game.err")
    if [[ $kept == 4 && $sent == 0 && -s "$work/hostile.log" && $said == *"not sent to the leaderboard (the leaderboard answered $status"* ]]; then
        pass "$mode: the outbox kept all four, nothing over 64 KB sent: $said"
    else
        fail "$mode: $kept in the outbox, $sent posts over 64 KB: $said / $(cat "$work/hostile.log")"
    fi
done
rm -f "$data/replays/outbox/"*

# --top against answers that never end well: time and memory (the largest, in KB) bounded.
for mode in huge trickle silent; do
    start_hostile "$mode"
    read -r took rss status < <(/usr/bin/python3 - "$game" "$hostile" "$work/top.txt" <<'EOF'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[3], "w") as out:
    status = subprocess.run([sys.argv[1], "--top", "--leaderboard", sys.argv[2]], stdout=out, stderr=out, timeout=60).returncode
print(f"{time.monotonic() - start:.1f}", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, status)
EOF
    )
    stop_hostile
    if [[ $status == 1 && $(wc -l <"$work/top.txt") == 1 ]] && awk -v t="$took" -v r="$rss" 'BEGIN { exit !(t < 15 && r < 100000) }'; then
        pass "--top against $mode: $took s, $rss KB at most: $(cat "$work/top.txt")"
    else
        fail "--top against $mode: status $status after $took s, $rss KB: $(cat "$work/top.txt")"
    fi
done

check_end
