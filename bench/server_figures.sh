#!/usr/bin/env bash
# The leaderboard server's figures, side by side in one run, on 127.0.0.1, against SQLite and
# against a PostgreSQL cluster of its own (.ci/postgres.sh). The server and nginx are held to
# the same CORES cores (taskset), wrk and the clients to four others, PostgreSQL to four more:
#   - GET /api/v1/top, wrk -t2 -c100: the server, and nginx serving the same bytes as a file
#     (goals: at least 0.8x nginx's requests a second, p99 at most 2x nginx's);
#   - verified posts a second per core: distinct played runs posted for SECONDS by 64
#     connections to a server with as many verify workers as cores, against the verifier alone
#     on one core (bench_verify_rate) (goal: at least 0.6x);
#   - one post at a time (300 distinct played runs, a kept connection): p50 and p99 on a board
#     of 1,000 names and on one of RUNS runs, each of its own name (goal: the big board's p50
#     within 1.2x the small one's); and for the big board, its size, the start that upgrades it
#     from the first schema, the top read from the database and wrk on it.
#   bench/server_figures.sh [BUILD_DIR] [SECONDS_OF_POSTING] [CORES] [RUNS]
#                           (build, 30, 2, 1000000; needs wrk, nginx, postgresql, curl)
#   KD_FIGURE_FIRST_CORE=N: the cores from N on (0 unless told), on a machine shared with others
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
post_seconds=${2:-30}
cores=${3:-2}
board_runs=${4:-1000000}
server=${KD_FIGURE_SERVER:-$build/server/kippeldash-server}  # another build's server to measure, beside this build's tools
py=/usr/bin/python3
first_core=${KD_FIGURE_FIRST_CORE:-0}
server_cores="$first_core-$((first_core + cores - 1))"
client_cores="$((first_core + cores))-$((first_core + cores + 3))"
client=(taskset -c "$client_cores")

work=$(mktemp -d -t kd-server-figures.XXXXXX)
server_pid="" nginx_on=""
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    [[ -n "$nginx_on" ]] && nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null
    wait 2>/dev/null || true
    "$root/.ci/postgres.sh" stop "$work/pg" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# No access log, as nginx here has none (a server that has the option). wrk's 100 connections
# all come from 127.0.0.1: under the cap of connections per address (64) a third of them would
# be refused with a 503 and connect again, over and over, and those answers and reconnections
# are what wrk would measure (nginx here has no cap).
quiet=()
"$server" --help | grep -q -- --access-log && quiet=(--access-log off)
"$server" --help | grep -q -- --connections-per-address && quiet+=(--connections-per-address 1000)
start_server() {  # start_server DB [OPTION]...: on a free port, held to the server's cores; sets port
    local db=$1
    shift
    taskset -c "$server_cores" "$server" "${quiet[@]}" "$@" --listen 127.0.0.1:0 --db "$db" --posts-per-minute 0 --queue 10000 \
        --workers "$cores" >"$work/server.log" 2>&1 &
    server_pid=$!
    port=""
    for _ in $(seq 12000); do  # an upgrade of a big board may take a while: 20 minutes at most
        port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
        [[ -n "$port" ]] && return 0
        sleep 0.1
    done
    echo "the server did not start: $(cat "$work/server.log")" >&2
    return 1
}
stop_server() {
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}
wrk_line() {  # wrk_line FILE: "N requests a second, p50 X, p99 Y[, N not 2xx]"
    echo "$(awk '/Requests\/sec/ {print $2}' "$1") requests a second, p50 $(awk '$1 == "50%" {print $2}' "$1"), p99 $(awk '$1 == "99%" {print $2}' "$1")$(not_ok "$1")"
}
not_ok() {  # not_ok FILE...: ", N not 2xx" when wrk saw answers that were not a success
    local n
    n=$(cat "$@" | awk '/Non-2xx/ {n += $NF} END {print n + 0}')
    [[ $n -gt 0 ]] && echo ", $n not 2xx"
    true
}
ms_of() {  # a wrk latency (830.00us, 1.20ms, 2.00s) in ms
    awk -v t="$1" 'BEGIN { v = t + 0; if (t ~ /us$/) v /= 1000; else if (t ~ /[^m]s$/) v *= 1000; print v }'
}

# Distinct played runs: more than the posting can use (10,000 a core and a second, past what
# the verifier alone re-plays), and 600 for the one-at-a-time posts.
replays=${KD_FIGURE_REPLAYS:-$((post_seconds * cores * 10000))}
mkdir -p "$work/replays"
"$build/tests/kd_make_replays" "$work/replays" "$((replays + 600))" >/dev/null

echo "== the verifier alone"
"$build/bench/bench_verify_rate" "$work/replays" 5 | tee "$work/verify.txt"
verify_rate=$(sed -n 's/.*: \([0-9]*\) a second on one core/\1/p' "$work/verify.txt")

# wrk posts them in turn, each thread its own share, so that no file is sent twice.
cat >"$work/post.lua" <<EOF
local files, n, per_thread = {}, 0, $((replays / 4))
local threads = {}
function setup(thread)
  table.insert(threads, thread)
  thread:set("id", #threads)
end
function init(args)
  for i = (id - 1) * per_thread + 1, id * per_thread do
    local f = io.open(string.format("$work/replays/run-%03d.kdreplay", i), "rb")
    files[#files + 1] = f:read("*a")
    f:close()
  end
end
function request()
  n = n % #files + 1  -- past the last, a file again: a 409, not counted
  return wrk.format("POST", "/api/v1/runs?name=p" .. id .. "-" .. n, {["Content-Type"] = "application/octet-stream"}, files[n])
end
EOF

# nginx on the same cores, serving a file.
nginx_serve() {  # nginx_serve FILE: sets nginx_port
    mkdir -p "$work/nginx/logs" "$work/nginx/www/api/v1"
    cp "$1" "$work/nginx/www/api/v1/top"
    nginx_port=$("$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    local user_line=""
    [[ $(id -u) -eq 0 ]] && user_line="user root;"
    cat >"$work/nginx/nginx.conf" <<EOF
$user_line
worker_processes $cores;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    keepalive_requests 100000;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/nginx/www;
        default_type application/json;
    }
}
EOF
    taskset -c "$server_cores" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
    nginx_on=yes
}
nginx_stop() {
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop
    nginx_on=""
    sleep 0.5
}

# posts_one_at_a_time FIRST: 300 runs from run FIRST, one after another on one connection.
posts_one_at_a_time() {
    "${client[@]}" "$py" - "$port" "$work/replays" "$1" <<'EOF'
import http.client, sys, time
port, replays, first = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
times, statuses = [], {}
for i in range(first, first + 300):
    body = open(f"{replays}/run-{i:03d}.kdreplay", "rb").read()
    t0 = time.perf_counter()
    c.request("POST", f"/api/v1/runs?name=one{i}", body, {"Content-Type": "application/octet-stream"})
    r = c.getresponse()
    r.read()
    times.append((time.perf_counter() - t0) * 1000)
    statuses[r.status] = statuses.get(r.status, 0) + 1
times.sort()
print(f"p50 {times[150]:.2f} ms, p99 {times[296]:.2f} ms ({statuses})")
EOF
}

figures() {
    local kind=$1 db=$2
    echo "== $kind"
    start_server "$db"
    "${client[@]}" wrk -t4 -c64 -d"${post_seconds}s" -s "$work/post.lua" "http://127.0.0.1:$port" >"$work/wrk-post.txt" 2>&1 || true
    "$py" - "$kind" "$post_seconds" "$cores" "$work/wrk-post.txt" "$verify_rate" "$replays" <<'EOF'
import re, sys
kind, seconds, cores, log, alone, made = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5]), int(sys.argv[6])
text = open(log).read()
non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
total = re.search(r"(\d+) requests in", text)
ok = int(total.group(1)) - (int(non2xx.group(1)) if non2xx else 0)
per_core = ok / seconds / cores
print(f"{kind}: verified posts: {ok} created in {seconds:.0f} s on {cores} cores: {ok / seconds:.0f} a second, "
      f"{per_core:.0f} a second per core, {per_core / alone:.2f}x the verifier alone ({alone:.0f})"
      + (" (every run made was posted: at least that)" if ok >= made else ""))
EOF
    stop_server

    # The board's read path, beside nginx serving the same bytes: each measured three times,
    # in turn with the other, so that what else the machine does falls on both; the medians.
    start_server "$db"
    curl -s -o "$work/top.json" "http://127.0.0.1:$port/api/v1/top"
    nginx_serve "$work/top.json"
    for i in 1 2 3; do
        "${client[@]}" wrk -t2 -c100 -d8s --latency "http://127.0.0.1:$port/api/v1/top" >"$work/wrk-top-$i.txt" 2>&1
        "${client[@]}" wrk -t2 -c100 -d8s --latency "http://127.0.0.1:$nginx_port/api/v1/top" >"$work/wrk-nginx-$i.txt" 2>&1
    done
    nginx_stop
    stop_server
    median() {  # median WHAT FILES...: WHAT is rate or p99 (in ms)
        local what=$1
        shift
        for f in "$@"; do
            if [[ $what == rate ]]; then awk '/Requests\/sec/ {print $2}' "$f"; else ms_of "$(awk '$1 == "99%" {print $2}' "$f")"; fi
        done | sort -g | sed -n 2p
    }
    local rs rn ps pn
    rs=$(median rate "$work"/wrk-top-?.txt) rn=$(median rate "$work"/wrk-nginx-?.txt)
    ps=$(median p99 "$work"/wrk-top-?.txt) pn=$(median p99 "$work"/wrk-nginx-?.txt)
    echo "$kind: GET /api/v1/top ($(wc -c <"$work/top.json") bytes), 100 connections, the median of 3: $rs requests a second, p99 $ps ms$(not_ok "$work"/wrk-top-?.txt)"
    echo "$kind: nginx, the same bytes as a file, on the same cores, in turn with it: $rn requests a second, p99 $pn ms$(not_ok "$work"/wrk-nginx-?.txt)"
    "$py" -c 'import sys; rs, rn, ps, pn = (float(x) for x in sys.argv[2:]); print(f"{sys.argv[1]}: the server against nginx: {rs / rn:.2f}x the requests a second, {ps / pn:.2f}x the p99")' \
        "$kind" "$rs" "$rn" "$ps" "$pn"
}

# A board made in the database itself from one real replay with the run's number after it,
# each run its own name, in schema version 1 (no bests) so that the server's start upgrades it.
big_board_sqlite() {  # big_board_sqlite PATH RUNS
    "$py" - "$1" "$work/replays/run-001.kdreplay" "$2" <<'EOF'
import hashlib, random, sqlite3, struct, sys, time
path, template, count = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3])
db = sqlite3.connect(path)
db.executescript("""
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (1);
CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
 score INTEGER NOT NULL, updates INTEGER NOT NULL, flags INTEGER NOT NULL,
 created INTEGER NOT NULL, digest BLOB NOT NULL UNIQUE, replay BLOB NOT NULL);
CREATE INDEX runs_created ON runs (created);""")
rng = random.Random(1)
now = int(time.time())
def rows():
    for i in range(count):
        body = template + struct.pack("<Q", i)
        yield (f"player {i}", rng.randrange(200000), 5000, 0, now - rng.randrange(30 * 86400),
               hashlib.sha256(body).digest(), body)
db.executemany("INSERT INTO runs (name, score, updates, flags, created, digest, replay) VALUES (?,?,?,?,?,?,?)", rows())
db.commit()
EOF
}
big_board_postgres() {  # big_board_postgres URL RUNS
    local url=$1 bin hex
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
    hex=$(xxd -p "$work/replays/run-001.kdreplay" | tr -d '\n')
    local as=()
    [[ $(id -u) -eq 0 ]] && as=(runuser -u postgres --)
    "${as[@]}" "$bin/psql" -q -X -d "$url" -v ON_ERROR_STOP=1 <<EOF
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (1);
CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,
 score BIGINT NOT NULL, updates BIGINT NOT NULL, flags BIGINT NOT NULL,
 created BIGINT NOT NULL, digest BYTEA NOT NULL UNIQUE, replay BYTEA NOT NULL);
CREATE INDEX runs_created ON runs (created);
SELECT setseed(0.1);
INSERT INTO runs (name, score, updates, flags, created, digest, replay)
SELECT 'player ' || i, floor(random() * 200000)::int, 5000, 0,
       extract(epoch FROM now())::bigint - floor(random() * 30 * 86400)::bigint, sha256(b), b
FROM (SELECT i, decode('$hex', 'hex') || int8send(i) AS b FROM generate_series(1, $2) AS i) AS r;
EOF
}
# board_figures KIND DB RUNS FIRST SIZE_COMMAND: the start, one post at a time from run FIRST, the reads.
board_figures() {
    local kind=$1 db=$2 runs=$3 first=$4 size=$5
    local t0 t1
    t0=$(date +%s.%N)
    start_server "$db"
    t1=$(date +%s.%N)
    echo "$kind: a board of $runs runs, each its own name: $(eval "$size"), upgraded and started in $(echo "$t1 - $t0" | bc) s"
    echo "$kind: one post at a time on it: $(posts_one_at_a_time "$first")"
    if [[ $runs -gt 1000 ]]; then
        # Each read a second after the last, so that none is answered from the server's second of memory.
        for period in all week day; do
            local times
            times=$(for _ in $(seq 9); do
                        sleep 1.05
                        curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/api/v1/top?period=$period&limit=100"
                    done | sort -n)
            echo "$kind: top (period=$period, 100 rows) from the database at that size: median $(echo "$times" | sed -n 5p) s, worst $(echo "$times" | tail -1) s"
        done
        "${client[@]}" wrk -t2 -c100 -d15s --latency "http://127.0.0.1:$port/api/v1/top" >"$work/wrk-top.txt" 2>&1
        echo "$kind: GET /api/v1/top at that size, 100 connections: $(wrk_line "$work/wrk-top.txt")"
    fi
    stop_server
}

figures sqlite "sqlite:$work/board.db"
big_board_sqlite "$work/small.db" 1000
board_figures sqlite "sqlite:$work/small.db" 1000 "$((replays + 1))" 'du -h --apparent-size "$work/small.db" | cut -f1'
rm -f "$work/small.db"*
big_board_sqlite "$work/big.db" "$board_runs"
board_figures sqlite "sqlite:$work/big.db" "$board_runs" "$((replays + 301))" 'du -h --apparent-size "$work/big.db" | cut -f1'
rm -f "$work/big.db"* "$work/board.db"*

pg_size='runuser -u postgres -- psql -tA -d "$db" -c "SELECT pg_size_pretty(pg_database_size(current_database()))"'
# The cluster as docs/leaderboard.md advises for a board (PostgreSQL's own default, 128 MB, is
# for a machine of its time: a board of a million names has some 530 MB of indexes).
pg_settings=(shared_buffers=1GB)
# The database is another machine's in a deployment: its processes kept off the server's
# cores (and the clients'), on the four after them where the machine has them.
db_cores="$((first_core + cores + 4))-$((first_core + cores + 7))"
pg_start() {
    if [[ $(nproc) -ge $((first_core + cores + 8)) ]]; then
        taskset -c "$db_cores" "$root/.ci/postgres.sh" start "$work/pg" "${pg_settings[@]}"
    else
        "$root/.ci/postgres.sh" start "$work/pg" "${pg_settings[@]}"
    fi
}
pg_url=$(pg_start)
figures postgresql "$pg_url"
"$root/.ci/postgres.sh" stop "$work/pg"
pg_url=$(pg_start)
big_board_postgres "$pg_url" 1000
board_figures postgresql "$pg_url" 1000 "$((replays + 1))" "$pg_size"
"$root/.ci/postgres.sh" stop "$work/pg"
pg_url=$(pg_start)
big_board_postgres "$pg_url" "$board_runs"
board_figures postgresql "$pg_url" "$board_runs" "$((replays + 301))" "$pg_size"
