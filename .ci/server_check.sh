#!/usr/bin/env bash
# The leaderboard server from outside, on 127.0.0.1 only, against SQLite and against a
# PostgreSQL cluster this check makes itself:
#   .ci/server_check.sh [BUILD_DIR]     (build/ unless told; it must hold the server and tests)
# Each database: a golden replay is accepted with the score the runner gives, a played run
# with the score it was played to, whatever the post claims; a flipped key, a truncated file,
# a newer format, 65 KB, practice runs and bad names each get their status; the seventh post
# in a minute and the fourth at once get 429; the board survives a restart and a kill -9 in
# the middle of 200 concurrent posts (every 201 is still there, whole, and nothing else is).
# Moderation (admin remove, restore, ban, the audit log) on the live board, and a backup made
# in the middle of posts, restored into a new board, holding every run answered before it.
# SIGTERM in the middle of 200 posts: exit 0, every 201 kept. On SQLite, the access and post
# lines and /metrics (promtool) for 100 requests of ten statuses; the log's output stuck never
# holds an answer (its lines dropped and counted); and a failed write's 503 with its cause.
# The daily board: today's daily run gets 201 and is on /api/v1/daily, the same keys on
# yesterday's course claimed as today's 422, a daily run two days old 422, yesterday's 201;
# no ordinary run on the daily board and no daily run on the others; admin remove takes a
# daily run off its day's board.
# Then the store cases of test_server on PostgreSQL.
# Prints PASS/FAIL lines and "N passed, N failed"; exits nonzero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
server=$build/server/kippeldash-server
make_replays=$build/tests/kd_make_replays
tools/install-deps.sh --server >/dev/null

source .ci/lib.sh
check_begin "server check"

work=$(mktemp -d -t kd-server-check.XXXXXX)
server_pid=""
cleanup() {
    [[ -n "$server_pid" ]] && kill -9 "$server_pid" 2>/dev/null
    wait 2>/dev/null
    .ci/postgres.sh stop "$work/pg" 2>/dev/null
    rm -rf "$work"
}
on_exit cleanup

mkdir -p "$work/replays"
"$make_replays" "$work/replays" 600 >"$work/scores.txt" || give_up "replays made"
score_of() { awk -v f="$work/replays/$1" '$1 == f { print $2 }' "$work/scores.txt"; }

# start_server DB [OPTION]...: waits (20 s at most) for the port it printed; sets port.
start_server() {
    local db=$1
    shift
    board_start "$server" "$work/server.log" --db "$db" --workers 4 "$@" || return 1
    server_pid=$board_pid port=$board_port
}
stop_server() {  # the last one started, by start_server or by hand
    board_pid=$server_pid
    board_stop
    server_pid=""
}
urlencode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }
# post FILE NAME [QUERY]: the status; the body in $work/body, the headers in $work/headers.
post() {
    curl -s --max-time 30 -o "$work/body" -D "$work/headers" -w '%{http_code}' --data-binary @"$1" \
        -H 'Content-Type: application/octet-stream' \
        "http://127.0.0.1:$port/api/v1/runs?name=$(urlencode "$2")${3:-}"
}
get() { curl -s --max-time 10 -o "$work/body" -w '%{http_code}' "http://127.0.0.1:$port$1"; }
json_field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$1)" "$work/body" 2>/dev/null; }

# Broken copies of run-001 (kd_make_replays made one with a key flipped, which only the rules
# can tell): a file cut short, a format from the future (its CRC mended), and 65 KB.
python3 - "$work/replays" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
b = bytearray(open(f"{d}/run-001.kdreplay", "rb").read())
def mend(x):
    x[-4:] = struct.pack("<I", zlib.crc32(bytes(x[:-4])))
    return x
open(f"{d}/truncated.bin", "wb").write(b[:len(b) // 2])
newer = bytearray(b); newer[4:6] = struct.pack("<H", 99)
open(f"{d}/newer.bin", "wb").write(mend(newer))
open(f"{d}/big.bin", "wb").write(b + bytes(65 * 1024 - len(b)))
EOF

# The board's runs, checked whole: each stored run's replay is one of the files posted, under
# the name it was posted with (pNNN for run-NNN) and the score it was played to. Prints the
# ids found, "bad:ID" for any other.
stored_runs() {
    python3 - "$port" "$1" "$work/replays" "$work/scores.txt" <<'EOF'
import json, re, sys, urllib.error, urllib.request
port, last, replays, scores = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
score_of = {line.split()[0].rsplit("/", 1)[1]: int(line.split()[1]) for line in open(scores)}
def get(path):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=10) as r:
            return r.read()
    except urllib.error.HTTPError as e:
        if e.code == 404: return None
        raise
for i in range(1, last + 1):
    body = get(f"/api/v1/runs/{i}")
    if body is None: continue
    run = json.loads(body)
    if not re.fullmatch(r"p\d{3}", run["name"]): continue  # the golden runs, checked on their own
    file = f"run-{run['name'][1:]}.kdreplay"
    whole = get(f"/api/v1/runs/{i}/replay") == open(f"{replays}/{file}", "rb").read()
    print(i if whole and run["score"] == score_of.get(file) else f"bad:{i}")
EOF
}

check_board() {
    local kind=$1 db=$2
    start_server "$db" --posts-per-minute 0 || { fail "$kind: server started"; return; }
    pass "$kind: server started (schema version $(sed -n 's/.*schema version \([0-9]*\).*/\1/p' "$work/server.log"))"

    local status
    status=$(post "$work/replays/run-001.kdreplay" p001 "&score=999999")
    expect "$kind: a played run is accepted" 201 "$status"
    expect "$kind: with the score it was played to, not the one claimed" "$(score_of run-001.kdreplay)" \
        "$(json_field "['score']")"
    local golden=tests/golden/level_up.1.kdreplay runner_says
    runner_says=$("$build/runner/kippeldash-sim" --verify "$golden")
    expect "$kind: a golden replay is accepted" 201 "$(post "$golden" golden)"
    expect "$kind: with the score the runner gives ($runner_says)" "$runner_says" \
        "verified: score $(json_field "['score']") in $(json_field "['updates']") updates"
    expect "$kind: the golden practice run" 422 "$(post tests/golden/practice.1.kdreplay golden)"
    expect "$kind: the same bytes again" 409 "$(post "$work/replays/run-001.kdreplay" bob)"
    for c in "flipped.kdreplay:400:a flipped key" "truncated.bin:400:a truncated file" "newer.bin:400:a newer format" \
             "big.bin:413:65 KB" "practice.kdreplay:422:a practice run" "hitboxes.kdreplay:422:hit boxes shown"; do
        IFS=: read -r file want what <<<"$c"
        status=$(post "$work/replays/$file" ann)
        expect "$kind: $what ($(head -c 80 "$work/body"))" "$want" "$status"
    done
    expect "$kind: a name with <script>" 400 "$(post "$work/replays/run-002.kdreplay" '<script>alert(1)</script>')"
    expect "$kind: a name with SQL in it" 400 "$(post "$work/replays/run-002.kdreplay" "'; DROP TABLE runs; --")"
    expect "$kind: a name of 17 characters" 400 "$(post "$work/replays/run-002.kdreplay" abcdefghijklmnopq)"
    expect "$kind: the board after them" 200 "$(get /api/v1/top)"
    expect "$kind: still holds the first run" "p001" "$(json_field "['runs'][0]['name']")"
    get / >/dev/null
    if grep -q '<td>p001</td>' "$work/body" && ! grep -q '<script>' "$work/body"; then
        pass "$kind: the page shows the board, no markup from names"
    else
        fail "$kind: the page"
    fi
    expect "$kind: health" 200 "$(get /healthz)"
    check_daily "$kind"
    stop_server

    start_server "$db" || { fail "$kind: server started again"; return; }
    expect "$kind: the run survives a restart" 200 "$(get /api/v1/runs/1)"
    stop_server

    # The rate limit: six posts a minute from one address, three at once by default.
    start_server "$db" --burst 6 || return
    local statuses=""
    for i in 11 12 13 14 15 16 17; do statuses+="$(post "$work/replays/run-0$i.kdreplay" "p0$i") "; done
    expect "$kind: the seventh post in a minute" "201 201 201 201 201 201 429 " "$statuses"
    grep -qi '^Retry-After: [1-9]' "$work/headers" && pass "$kind: with Retry-After" || fail "$kind: no Retry-After"
    stop_server
    start_server "$db" || return
    statuses=""
    for i in 21 22 23 24; do statuses+="$(post "$work/replays/run-0$i.kdreplay" "p0$i") "; done
    expect "$kind: the fourth post at once" "201 201 201 429 " "$statuses"
    stop_server

    # kill -9 in the middle of 200 concurrent posts: all sent at once, the server killed when
    # the twentieth 201 comes back. Writes "NNN STATUS ID" a post (STATUS 0: no answer).
    start_server "$db" --posts-per-minute 0 --queue 1000 --workers 2 || return
    python3 .ci/concurrent_posts.py "$port" "$server_pid" "$work/replays" 31 p KILL >"$work/posts.txt"
    kill -9 "$server_pid" 2>/dev/null  # if fewer than twenty 201s came back
    wait "$server_pid" 2>/dev/null
    server_pid="" board_pid=""
    local created=() lost=0
    mapfile -t created < <(awk '$2 == 201 { print $3 }' "$work/posts.txt")
    echo "$kind: ${#created[@]} of 200 posts had their 201 before the kill"
    [[ ${#created[@]} -ge 20 && ${#created[@]} -lt 200 ]] && pass "$kind: killed in the middle" ||
        fail "$kind: killed in the middle (${#created[@]} answered)"
    if [[ $kind == sqlite ]]; then
        local integrity
        integrity=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])" "${db#sqlite:}")
        expect "$kind: the file after kill -9" ok "$integrity"
    fi
    start_server "$db" || { fail "$kind: server started after kill -9"; return; }
    stored_runs 700 >"$work/stored.txt"
    for id in "${created[@]}"; do grep -qx "$id" "$work/stored.txt" || lost=$((lost + 1)); done
    expect "$kind: every 201 is on the board after kill -9" 0 "$lost"
    expect "$kind: every stored run is whole" 0 "$(grep -c bad: "$work/stored.txt")"
    echo "$kind: $(wc -l <"$work/stored.txt") runs stored in all"
    stop_server
}

# Moderation on a live board: the #1 run removed, the board's next answer and the next post's
# rank without it, the audit row, the run restored; a banned name's post gets 403.
admin() { "$server" admin --db "$db" "$@"; }
top_ids() { get "/api/v1/top?limit=100" >/dev/null && python3 -c 'import json,sys; print(" ".join(str(r["id"]) for r in json.load(open(sys.argv[1]))["runs"]))' "$work/body"; }
# names_on PATH: the names on a board's answer, in order.
names_on() { get "$1" >/dev/null; python3 -c 'import json,sys; print(" ".join(r["name"] for r in json.load(open(sys.argv[1]))["runs"]))' "$work/body" 2>/dev/null; }
# The daily board, its runs made here for the UTC day this moment (the server's clock is this
# machine's), so that today's file is of the server's today.
check_daily() {
    local kind=$1 today yesterday status
    today=$(date -u +%F)
    yesterday=$(date -u -d "$today - 1 day" +%F)
    mkdir -p "$work/daily"
    "$make_replays" "$work/daily" 0 "$today" >/dev/null || { fail "$kind: daily replays made"; return; }
    status=$(post "$work/daily/daily-today.kdreplay" daily1)
    expect "$kind: today's daily run" 201 "$status"
    expect "$kind: on the board of its date" "$today" "$(json_field "['date']")"
    status=$(post "$work/daily/daily-wrong-seed.kdreplay" daily2)
    expect "$kind: today's keys on yesterday's course, claimed as today's ($(head -c 80 "$work/body"))" 422 "$status"
    grep -q "not the course of $today" "$work/body" && pass "$kind: with its reason" || fail "$kind: reason: $(cat "$work/body")"
    status=$(post "$work/daily/daily-old.kdreplay" daily3)
    expect "$kind: a daily run two days old ($(head -c 80 "$work/body"))" 422 "$status"
    expect "$kind: yesterday's daily run, still open" 201 "$(post "$work/daily/daily-yesterday.kdreplay" daily4)"
    expect "$kind: the daily board of today" "daily1" "$(names_on "/api/v1/daily?date=$today&limit=100")"
    expect "$kind: the daily board without a date is today's" "daily1" "$(names_on "/api/v1/daily")"
    expect "$kind: yesterday's daily board" "daily4" "$(names_on "/api/v1/daily?date=$yesterday")"
    expect "$kind: a bad date" 400 "$(get "/api/v1/daily?date=2027-02-30")"
    local period names clean=1
    for period in all week day; do
        names=$(names_on "/api/v1/top?period=$period&limit=100")
        [[ " $names " == *" daily"* || -z "$names" ]] && { clean=0; fail "$kind: a daily run on the $period board: $names"; }
    done
    [[ $clean == 1 ]] && pass "$kind: no daily run on the ordinary boards, no ordinary run on the daily one"
    get "/?period=daily" >/dev/null
    grep -q '<td>daily1</td>' "$work/body" && pass "$kind: the page's daily board" || fail "$kind: the page's daily board"
    local id
    get "/api/v1/daily?date=$today" >/dev/null
    id=$(json_field "['runs'][0]['id']")
    admin remove "$id" --reason "ci: a daily run" >/dev/null || fail "$kind: admin remove the daily run $id"
    sleep 1.1  # a server keeps a board's answer for a second
    expect "$kind: a removed daily run is off its day's board" "" "$(names_on "/api/v1/daily?date=$today")"
    admin restore "$id" >/dev/null || fail "$kind: admin restore the daily run"
    sleep 1.1
    expect "$kind: restored, it is back" "daily1" "$(names_on "/api/v1/daily?date=$today")"
}

check_moderation() {
    local kind=$1 db=$2 first board status rank
    start_server "$db" --posts-per-minute 0 || { fail "$kind: server started for moderation"; return; }
    board=$(top_ids)
    first=${board%% *}
    admin remove "$first" --reason "ci: an impossible run" >/dev/null || fail "$kind: admin remove $first"
    sleep 1.1  # a server keeps a board's answer for a second
    board=$(top_ids)
    if [[ " $board " != *" $first "* ]]; then pass "$kind: the board's next answer is without run $first"; else fail "$kind: run $first still on the board: $board"; fi
    expect "$kind: the removed run is gone from the API" 404 "$(get "/api/v1/runs/$first")"
    status=$(post "$work/replays/run-003.kdreplay" mod3)
    rank=$(json_field "['rank']")
    get "/api/v1/top?limit=100" >/dev/null
    local place
    place=$(python3 -c 'import json,sys; print([r["name"] for r in json.load(open(sys.argv[1]))["runs"]].index("mod3") + 1)' "$work/body" 2>/dev/null)
    expect "$kind: the next post's rank is its place on the board" "$place" "$rank"
    if admin audit | grep -Eq "remove +$first +[^ ]+ +ci: an impossible run"; then pass "$kind: the audit log has the row"; else fail "$kind: audit: $(admin audit)"; fi
    admin restore "$first" >/dev/null || fail "$kind: admin restore"
    sleep 1.1
    board=$(top_ids)
    expect "$kind: restore brings it back first" "$first" "${board%% *}"
    admin ban mod4 >/dev/null || fail "$kind: admin ban"
    expect "$kind: a banned name's post" 403 "$(post "$work/replays/run-004.kdreplay" mod4)"
    admin unban mod4 >/dev/null
    expect "$kind: unbanned, it posts" 201 "$(post "$work/replays/run-004.kdreplay" mod4)"
    expect "$kind: removing it twice says why and exits 1" 1 "$(admin remove "$first" >/dev/null 2>&1; admin remove "$first" 2>/dev/null; echo $?)"
    admin restore "$first" >/dev/null
    stop_server
}

# A backup in the middle of posts, restored into a new board: every run answered 201 before
# the backup began is there. SQLite: kippeldash-server backup; PostgreSQL: pg_dump/pg_restore.
check_backup() {
    local kind=$1 db=$2 began restored missing=0 acked
    start_server "$db" --posts-per-minute 0 --queue 1000 || { fail "$kind: server started for the backup"; return; }
    : >"$work/acked.txt"
    python3 - "$port" "$work/replays" "$work/acked.txt" <<'EOF' &
import json, sys, threading, time, urllib.request
port, replays, out = sys.argv[1], sys.argv[2], open(sys.argv[3], "a", buffering=1)
lock = threading.Lock()
def post(numbers):
    for n in numbers:
        req = urllib.request.Request(f"http://127.0.0.1:{port}/api/v1/runs?name=b{n:03d}",
                                     data=open(f"{replays}/run-{n:03d}.kdreplay", "rb").read(), method="POST")
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                run_id = json.loads(r.read())["id"]
            with lock: out.write(f"{time.time():.6f} {run_id}\n")
        except Exception as e:
            print("post:", e, file=sys.stderr)
        time.sleep(0.02)  # posts go on through the backup
threads = [threading.Thread(target=post, args=(range(231 + k, 331, 4),)) for k in range(4)]
for t in threads: t.start()
for t in threads: t.join()
EOF
    local poster=$!
    for _ in $(seq 300); do [[ $(wc -l <"$work/acked.txt") -ge 30 ]] && break; sleep 0.05; done
    began=$(date +%s.%N)
    if [[ $kind == sqlite ]]; then
        "$server" backup --db "$db" "$work/backup.db" >/dev/null && pass "$kind: backup while posting" || fail "$kind: backup"
        restored="sqlite:$work/restored.db"
        cp "$work/backup.db" "$work/restored.db"
    else
        local pgbin host
        pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
        host=$(sed -n 's/.*host=\([^&]*\).*/\1/p' <<<"$db")
        "$pgbin/pg_dump" -Fc -d "$db" -f "$work/backup.dump" && pass "$kind: pg_dump while posting" || fail "$kind: pg_dump"
        restored=${db/\/kippel\?/\/restored?}
        "$pgbin/createdb" -h "$host" -p 5432 -U postgres restored &&
            "$pgbin/pg_restore" -d "$restored" "$work/backup.dump" || fail "$kind: pg_restore"
    fi
    wait "$poster"
    stop_server
    acked=$(awk -v t="$began" '$1 < t' "$work/acked.txt" | wc -l)
    start_server "$restored" || { fail "$kind: the restored board started"; return; }
    for id in $(awk -v t="$began" '$1 < t { print $2 }' "$work/acked.txt"); do
        [[ $(get "/api/v1/runs/$id") == 200 ]] || missing=$((missing + 1))
    done
    expect "$kind: every one of the $acked runs answered before the backup is in it ($(wc -l <"$work/acked.txt") posted in all)" 0 "$missing"
    [[ $acked -ge 30 && $acked -lt $(wc -l <"$work/acked.txt") ]] && pass "$kind: the backup was made in the middle of the posts" ||
        fail "$kind: the backup was not made in the middle of the posts ($acked answered before it)"
    stop_server
}

# The logs and the figures: 100 requests, ten of each of ten statuses, give 100 access lines
# and one line a post with its verdict; /metrics (on an address of its own) passes promtool
# and its counters add up to those requests. Then the same in JSON lines.
check_logs_and_metrics() {
    local db="sqlite:$work/logs.db" mport i
    start_server "$db" --posts-per-minute 50 --burst 50 --metrics-listen 127.0.0.1:0 || { fail "logs: server started"; return; }
    mport=$(sed -n 's/.*metrics on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    "$server" admin --db "$db" ban barred >/dev/null
    : >"$work/statuses.txt"
    for i in $(seq 341 350); do
        post "$work/replays/run-$i.kdreplay" "l$i" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        post "$work/replays/run-$i.kdreplay" "again" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        post "$work/replays/flipped.kdreplay" "l$i" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        post "$work/replays/run-$i.kdreplay" barred >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        post "$work/replays/big.bin" "l$i" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        post "$work/replays/practice.kdreplay" "l$i" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        get /api/v1/top >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        get /api/v1/runs/999999 >>"$work/statuses.txt"; echo >>"$work/statuses.txt"
        curl -s -o /dev/null -w '%{http_code}\n' -X PUT "http://127.0.0.1:$port/api/v1/top" >>"$work/statuses.txt"
    done
    for i in $(seq 341 350); do post "$work/replays/run-$i.kdreplay" "late" >>"$work/statuses.txt"; echo >>"$work/statuses.txt"; done
    expect "logs: ten of each of ten statuses" "10x200 10x201 10x400 10x403 10x404 10x405 10x409 10x413 10x422 10x429" \
        "$(sort "$work/statuses.txt" | uniq -c | awk '{ printf "%s%sx%s", sep, $1, $2; sep = " " }')"
    curl -s --max-time 10 "http://127.0.0.1:$mport/metrics" >"$work/metrics.txt"
    stop_server
    local access posts
    access=$(grep -c '^127\.0\.0\.1 - - \[[^]]*\] "[A-Z]* /[^"]* HTTP/1\.1" [0-9]\{3\} [0-9]* "-" "[^"]*" [0-9.]*$' "$work/server.log")
    posts=$(grep -c '^post \[' "$work/server.log")
    expect "logs: 100 requests, 100 access lines in the combined format" 100 "$access"
    expect "logs: a line a post with its verdict" 70 "$posts"
    grep -q '^post \[.*\] 127\.0\.0\.1 "l341" 201 stored id=[0-9]* score=[0-9]* rank=[0-9]* ' "$work/server.log" &&
        pass "logs: a stored post's line: $(grep -m1 '^post .* 201 ' "$work/server.log")" || fail "logs: no line for the stored post"
    grep -q '^post \[.*\] 127\.0\.0\.1 "barred" 403 refused "this name may not post to the board" ' "$work/server.log" &&
        pass "logs: a refused post's line: $(grep -m1 '"barred" 403' "$work/server.log")" || fail "logs: no line for the refused post"
    if out=$(promtool check metrics <"$work/metrics.txt" 2>&1); then pass "metrics: promtool check metrics"; else fail "metrics: promtool: $out"; fi
    python3 - "$work/metrics.txt" >"$work/sums.txt" <<'EOF'
import re, sys
requests, other = {}, {}
for line in open(sys.argv[1]):
    m = re.match(r'kippeldash_http_requests_total\{route="([^"]*)",status="(\d+)"\} (\d+)$', line)
    if m:
        requests[m[2]] = requests.get(m[2], 0) + int(m[3])
        continue
    m = re.match(r'(kippeldash_[a-z_]+(?:_count)?) ([0-9.e+-]+)$', line)
    if m: other[m[1]] = float(m[2])
print(sum(requests.values()), " ".join(f"{k}:{v}" for k, v in sorted(requests.items())))
print(int(other.get("kippeldash_runs_stored_total", -1)), int(other.get("kippeldash_post_seconds_count", -1)),
      int(other.get("kippeldash_verify_seconds_count", -1)), int(other.get("kippeldash_db_errors_total", -1)))
EOF
    expect "metrics: the requests counted, by status" \
        "100 200:10 201:10 400:10 403:10 404:10 405:10 409:10 413:10 422:10 429:10" "$(sed -n 1p "$work/sums.txt")"
    # 10 stored; 70 posts timed; 50 re-played (the stored, the flipped, the practice runs, and
    # the banned name's and the known games', their ban and game asked as they are stored);
    # no database error.
    expect "metrics: runs stored, posts timed, checks timed, database errors" "10 70 50 0" "$(sed -n 2p "$work/sums.txt")"

    start_server "$db" --access-log json || { fail "logs: server started for JSON lines"; return; }
    get /api/v1/top >/dev/null
    post "$work/replays/run-341.kdreplay" json >/dev/null
    stop_server
    if python3 - "$work/server.log" <<'EOF'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
request = [l for l in lines if "method" in l]
posted = [l for l in lines if "post" in l]
assert len(request) == 2 and len(posted) == 1, lines
assert request[0]["method"] == "GET" and request[0]["path"] == "/api/v1/top" and request[0]["status"] == 200
assert {"time", "address", "bytes", "ms"} <= request[0].keys()
assert posted[0]["post"] == "json" and posted[0]["status"] == 409 and posted[0]["reason"], posted
EOF
    then pass "logs: --access-log json writes a JSON object a request and a post"; else fail "logs: JSON lines: $(cat "$work/server.log")"; fi
}

# SIGTERM in the middle of 200 concurrent posts: the server stops taking connections,
# answers the posts under way after their commits and exits 0 in bounded time; every 201 is
# on the board after a restart.
check_sigterm() {
    local kind=$1 db=$2 status created=() lost=0
    start_server "$db" --posts-per-minute 0 --queue 1000 --workers 2 || { fail "$kind: server started for SIGTERM"; return; }
    python3 .ci/concurrent_posts.py "$port" "$server_pid" "$work/replays" 351 t TERM >"$work/posts.txt"
    # Fewer than twenty 201s: the signal was not sent (one SIGTERM only: a second one is the
    # operator's "now").
    [[ $(awk '$2 == 201' "$work/posts.txt" | wc -l) -ge 20 ]] || kill -TERM "$server_pid" 2>/dev/null
    status=timeout
    for _ in $(seq 300); do  # 30 s at most
        kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid"; status=$?; break; }
        sleep 0.1
    done
    [[ $status == timeout ]] && kill -9 "$server_pid" 2>/dev/null
    server_pid=""
    expect "$kind: SIGTERM in the middle of 200 posts: exit status" 0 "$status"
    grep -q 'SIGTERM: answering the requests under way' "$work/server.log" && pass "$kind: it said so" || fail "$kind: no word of the SIGTERM"
    mapfile -t created < <(awk '$2 == 201 { print $3 }' "$work/posts.txt")
    echo "$kind: $(grep -c ' 201 ' "$work/posts.txt") of 200 posts had their 201, $(awk '$2 == 0' "$work/posts.txt" | wc -l) no answer"
    # The signal goes at the twentieth 201; the posts under way then are answered, those not
    # yet taken are not (how many, the machine decides).
    [[ ${#created[@]} -ge 20 ]] && pass "$kind: SIGTERM came in the middle of the posts" ||
        fail "$kind: SIGTERM in the middle (${#created[@]} answered)"
    start_server "$db" || { fail "$kind: server started after SIGTERM"; return; }
    for id in "${created[@]}"; do [[ $(get "/api/v1/runs/$id") == 200 ]] || lost=$((lost + 1)); done
    expect "$kind: every 201 is on the board after the restart" 0 "$lost"
    stop_server
}

# The access log's output stuck (a pipe nobody reads, as a stalled journald): 60,000 pipelined
# GETs are all answered, what did not fit in the log's queue is dropped and counted in /metrics;
# once the pipe is read again the rest arrive in order, and SIGTERM ends the server.
gone() { ! kill -0 "$1" 2>/dev/null || [[ $(ps -o stat= -p "$1") == Z* ]]; }  # ended, if not yet waited for
check_stuck_log() {
    local fifo="$work/log.fifo" pipe line mport="" status reader answered dropped said arrived
    mkfifo "$fifo"
    exec {pipe}<>"$fifo"  # held open by the check, read only at the end
    "$server" --listen 127.0.0.1:0 --db "sqlite:$work/stuck.db" --metrics-listen 127.0.0.1:0 >"$fifo" 2>"$work/stuck.err" &
    server_pid=$!
    port=""
    while [[ -z "$port" ]] && read -t 20 -r line <&"$pipe"; do
        [[ $line =~ metrics\ on\ 127\.0\.0\.1:([0-9]+) ]] && mport=${BASH_REMATCH[1]}
        [[ $line =~ listening\ on\ 127\.0\.0\.1:([0-9]+) ]] && port=${BASH_REMATCH[1]}
    done
    [[ -n "$port" && -n "$mport" ]] || { fail "stuck log: server started"; exec {pipe}<&-; stop_server; return; }
    answered=$(python3 - "$port" <<'EOF2'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
answered = 0
for batch in range(60):
    s.sendall(b"".join(b"GET /api/v1/top?n=%d HTTP/1.1\r\nHost: x\r\n\r\n" % (batch * 1000 + i) for i in range(1000)))
    seen = b""
    while seen.count(b"HTTP/1.1 200 ") < 1000:
        got = s.recv(1 << 20)
        if not got: break
        seen += got
    answered += seen.count(b"HTTP/1.1 200 ")
print(answered)
EOF2
)
    dropped=$(curl -s --max-time 10 "http://127.0.0.1:$mport/metrics" | awk '$1 == "kippeldash_access_log_dropped_total" {print $2}')
    expect "stuck log: every GET answered while the log's output takes nothing" 60000 "$answered"
    [[ ${dropped:-0} -gt 0 ]] && pass "stuck log: $dropped lines dropped, counted in /metrics" || fail "stuck log: no drop counted (${dropped:-none})"
    cat "$fifo" {pipe}<&- >"$work/stuck.out" &  # the pipe read again, to its end (no writer left)
    reader=$!
    exec {pipe}<&-
    kill -TERM "$server_pid"
    wait_until 20 gone "$server_pid"
    wait "$server_pid"
    status=$?
    server_pid=""
    wait_until 10 gone "$reader"
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    expect "stuck log: SIGTERM ends it, once the pipe is read" 0 "$status"
    said=$(sed -n 's/.* \([0-9]*\) access lines dropped.*/\1/p' "$work/stuck.err")
    expect "stuck log: the drops said at the end as in /metrics" "$dropped" "$said"
    arrived=$(grep -o 'GET /api/v1/top?n=[0-9]*' "$work/stuck.out" | cut -d= -f2)
    expect "stuck log: the lines written and the dropped make every request" 60000 "$(($(grep -c . <<<"$arrived") + ${dropped:-0}))"
    sort -n -c <<<"$arrived" 2>/dev/null && pass "stuck log: the lines written are in order" || fail "stuck log: lines out of order"
}

# A store that fails a write: the 503 says why. The server is held to 100 KB a file
# (ulimit -f, SIGXFSZ ignored), so that the board's first write fails as on a full disk.
check_store_failure() {
    : >"$work/server.log"
    (ulimit -f 100; trap '' XFSZ; exec "$server" --listen 127.0.0.1:0 --db "sqlite:$work/small.db" --posts-per-minute 0) \
        >"$work/server.log" 2>&1 &
    server_pid=$!
    board_listening "$server_pid" "$work/server.log"
    port=$board_port
    local status="" i
    for i in $(seq 551 600); do
        status=$(post "$work/replays/run-$i.kdreplay" "f$i")
        [[ $status == 201 ]] || break
    done
    expect "a failed write: its status" 503 "$status"
    expect "a failed write: its cause in the reason" '{"error":"the database is unavailable: the board'"'"'s disk failed a write"}' "$(cat "$work/body")"
    stop_server
}

check_board sqlite "sqlite:$work/board.db"
check_moderation sqlite "sqlite:$work/board.db"
check_backup sqlite "sqlite:$work/board.db"
check_sigterm sqlite "sqlite:$work/board.db"
check_logs_and_metrics
check_stuck_log
check_store_failure

if pg_url=$(.ci/postgres.sh start "$work/pg"); then
    pass "postgresql: a cluster of the check's own"
    check_board postgresql "$pg_url"
    check_moderation postgresql "$pg_url"
    check_backup postgresql "$pg_url"
    check_sigterm postgresql "$pg_url"
    if KD_TEST_POSTGRES="$pg_url" "$build/tests/test_server" --gtest_brief=1 >"$work/gtest.log" 2>&1; then
        pass "postgresql: test_server's store cases"
    else
        fail "postgresql: test_server's store cases"
        tail -n 30 "$work/gtest.log"
    fi
else
    fail "postgresql: a cluster of the check's own"
fi

check_end
