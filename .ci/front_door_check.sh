#!/usr/bin/env bash
# The leaderboard server's front door tried as an attacker would, on 127.0.0.1 only, against
# SQLite and a PostgreSQL cluster of the check's own:
#   .ci/front_door_check.sh [BUILD_DIR]      (build/ unless told)
# Under slowhttptest's slow headers (-H) and slow bodies (-B), 1,000 connections each, and under
# 1,000 sockets that send nothing: an honest GET of the top has p99 under 100 ms and an honest
# POST gets its 201 within a second. Eight chunked bodies that never end and 60 MB of header
# lines are refused (413, 431); a 60 KB body with the form type is read as a replay, 70 KB is 413
# by Content-Length and chunked; X-Forwarded-For from an untrusted peer is ignored, from a
# trusted one its right hop is the poster; 200,000 spoofed addresses; and the server's peak
# resident memory stays under 100 MB throughout. A second server on the port exits 1 with one
# line. Prints PASS/FAIL lines and "N passed, N failed"; exits nonzero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
server=$build/server/kippeldash-server
py=/usr/bin/python3
door=.ci/front_door.py
tools/install-deps.sh --server >/dev/null

source .ci/lib.sh
check_begin "front door check"

work=$(mktemp -d -t kd-front-door.XXXXXX)
server_pid="" attack_pid=""
cleanup() {
    [[ -n "$attack_pid" ]] && kill "$attack_pid" 2>/dev/null
    [[ -n "$server_pid" ]] && kill -9 "$server_pid" 2>/dev/null
    wait 2>/dev/null
    .ci/postgres.sh stop "$work/pg" 2>/dev/null
    rm -rf "$work"
}
on_exit cleanup

mkdir -p "$work/replays"
"$build/tests/kd_make_replays" "$work/replays" 20 >/dev/null || give_up "replays made"
echo 0 >"$work/used"
replay() {  # a replay not posted before (counted in a file: it is called in subshells)
    local n=$(($(cat "$work/used") + 1))
    echo "$n" >"$work/used"
    printf '%s/replays/run-%03d.kdreplay' "$work" "$n"
}

# start_server DB [OPTION]...: waits (20 s at most) for the port it printed; sets port.
start_server() {
    local db=$1
    shift
    "$server" --listen 127.0.0.1:0 --db "$db" --workers 2 "$@" >"$work/server.log" 2>&1 &
    server_pid=$!
    port=""
    for _ in $(seq 200); do
        port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
        [[ -n "$port" ]] && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the server did not start: $(tail -n 3 "$work/server.log")"
    return 1
}
stop_server() {
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
}
peak_mb() { "$py" $door rss "$server_pid"; }

# honest_under KIND WHAT COMMAND...: the attack started, given 4 s to reach its connections,
# then the honest client; the attack ended after.
honest_under() {
    local kind=$1 what=$2
    shift 2
    "$@" >"$work/attack.log" 2>&1 &
    attack_pid=$!
    sleep 4
    local open result
    open=$(ss -Htn state established "( dport = :$port )" 2>/dev/null | wc -l)
    result=$("$py" $door honest "$port" "$(replay)")
    kill "$attack_pid" 2>/dev/null
    wait "$attack_pid" 2>/dev/null
    attack_pid=""
    echo "$kind: under $what ($open connections open to the server): $result"
    read -r _ p50 _ p99 _ gets_failed _ post_status post_ms <<<"$result"
    if [[ $gets_failed == 0 ]] && awk -v p="$p99" 'BEGIN { exit !(p < 100) }'; then
        pass "$kind: under $what, honest GETs answered, p99 $p99 ms"
    else
        fail "$kind: under $what, honest GETs: $gets_failed failed, p99 $p99 ms"
    fi
    if [[ $post_status == 201 && $post_ms -lt 1000 ]]; then
        pass "$kind: under $what, an honest POST: 201 in $post_ms ms"
    else
        fail "$kind: under $what, an honest POST: $post_status in $post_ms ms"
    fi
}

check_door() {
    local kind=$1 db=$2
    # The cap per address raised above the attacks', so that the loop itself is what holds.
    start_server "$db" --posts-per-minute 0 --connections-per-address 5000 || { fail "$kind: server started"; return; }
    local url="http://127.0.0.1:$port"
    honest_under "$kind" "slowhttptest -H -c 1000" \
        slowhttptest -H -c 1000 -r 500 -i 2 -l 20 -u "$url/api/v1/top"
    honest_under "$kind" "slowhttptest -B -c 1000" \
        slowhttptest -B -c 1000 -r 500 -i 2 -s 60000 -l 20 -u "$url/api/v1/runs?name=slow"
    honest_under "$kind" "1,000 idle sockets" "$py" $door idle "$port" 1000 20

    expect "$kind: eight never-ending chunked bodies at once, each refused" "413 413 413 413 413 413 413 413" \
        "$("$py" $door endless "$port" 8)"
    expect "$kind: 60 MB of header lines, refused" 431 "$("$py" $door headers "$port" 60)"
    local sizes
    sizes=$("$py" $door sizes "$port")
    local form=${sizes%%$'\n'*}
    if [[ ${form%%:*} == 400 && $form == *"not a replay"* ]]; then
        pass "$kind: 60 KB with the form type is read as a replay (${form})"
    else
        fail "$kind: 60 KB with the form type: $form"
    fi
    expect "$kind: 70 KB by Content-Length, then chunked" "413 413" \
        "$(sed -n '2,3p' <<<"$sizes" | cut -d: -f1 | tr '\n' ' ' | sed 's/ $//')"
    local peak
    peak=$(peak_mb)
    [[ $peak -lt 100 ]] && pass "$kind: peak resident memory through it all: $peak MB" ||
        fail "$kind: peak resident memory: $peak MB"
    stop_server

    # X-Forwarded-For: the limit is 1 post at once, and one more a minute, so that a post slow
    # to be written (a busy machine's sync) never lets the next one in. From an untrusted peer
    # two spoofed addresses are one poster; from a trusted one the right hop is.
    local limits=(--burst 1 --posts-per-minute 1)
    start_server "$db" "${limits[@]}" || return
    post_as() {  # post_as SOURCE XFF...: the status, and curl's own failure if it had no answer
        local source=$1
        shift
        local headers=() bind=()
        for x in "$@"; do headers+=(-H "X-Forwarded-For: $x"); done
        # The direct peer connects as any client does: bound first, its port is one of those
        # not held by a closed connection on this busy loopback, and that can run out.
        [[ $source != 127.0.0.1 ]] && bind=(--interface "$source")
        local code status
        code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 60 "${bind[@]}" "${headers[@]}" \
            --data-binary @"$(replay)" -H 'Content-Type: application/octet-stream' "http://127.0.0.1:$port/api/v1/runs?name=xff")
        status=$?
        [[ $code == 000 ]] && code="000(curl $status)"
        echo "$code"
    }
    xff_expect() {  # xff_expect WHAT WANTED GOT: with the server's last words when it fails
        expect "$1" "$2" "$3"
        [[ "$2" == "$3" ]] || sed 's/^/    server: /' "$work/server.log" | tail -n 8
    }
    xff_expect "$kind: X-Forwarded-For from an untrusted peer is ignored" "201 429" \
        "$(post_as 127.0.0.1 1.1.1.1) $(post_as 127.0.0.1 2.2.2.2)"
    stop_server
    start_server "$db" "${limits[@]}" --trusted-proxy 127.0.0.3 || return
    xff_expect "$kind: from a trusted proxy, the poster is its right hop" "201 201 429" \
        "$(post_as 127.0.0.3 '9.9.9.9, 1.1.1.1') $(post_as 127.0.0.3 '1.1.1.1, 2.2.2.2') $(post_as 127.0.0.3 6.6.6.6 '2.2.2.2, 127.0.0.3')"
    stop_server

    # 200,000 posts through a trusted proxy, each from an address of its own.
    start_server "$db" --trusted-proxy 127.0.0.1 || return
    local sent
    sent=$("$py" $door spoof "$port" 200000)
    peak=$(peak_mb)
    if [[ ${sent:-0} -ge 200000 && $peak -lt 100 ]]; then
        pass "$kind: $sent posts from spoofed addresses, peak resident memory $peak MB"
    else
        fail "$kind: spoofed addresses: ${sent:-no} posts, peak $peak MB"
    fi

    # A second server on the same port: one line, status 1.
    "$server" --listen "127.0.0.1:$port" --db "sqlite:$work/second.db" >"$work/second.log" 2>&1 &
    local second=$! status=""
    for _ in $(seq 100); do
        kill -0 "$second" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$second" 2>/dev/null; then
        kill -9 "$second"
        fail "$kind: a second server on the port is still running"
    else
        wait "$second"
        status=$?
        expect "$kind: a second server on the port: status 1, one line ($(cat "$work/second.log"))" "1 1" \
            "$status $(wc -l <"$work/second.log")"
    fi
    stop_server
}

check_door sqlite "sqlite:$work/board.db"
if pg_url=$(.ci/postgres.sh start "$work/pg"); then
    check_door postgresql "$pg_url"
else
    fail "postgresql: a cluster of the check's own"
fi

check_end
