#!/usr/bin/env bash
# The leaderboard server's figures, on 127.0.0.1, against SQLite and against a PostgreSQL
# cluster of its own (.ci/postgres.sh):
#   - wrk on GET /api/v1/top with 100 connections: requests a second and p99 (goals: 5,000 and
#     10 ms);
#   - verified posts a second per core: distinct played runs posted for a minute to a server
#     held to CORES cores (taskset) with as many verify workers (goal: 200 per core);
#   - a board of 1,000,000 runs (real replay bytes, made distinct): the database's size, the
#     start that upgrades it from the first schema, the top's latency at that size read from
#     the database, and wrk on it.
#   bench/server_figures.sh [BUILD_DIR] [SECONDS_OF_POSTING] [CORES] [RUNS]
#                           (build, 60, 2, 1000000; needs wrk, postgresql, curl)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
post_seconds=${2:-60}
cores=${3:-2}
board_runs=${4:-1000000}
server=$build/server/kippeldash-server

work=$(mktemp -d -t kd-server-figures.XXXXXX)
server_pid=""
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null || true
    "$root/.ci/postgres.sh" stop "$work/pg" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pin=()  # taskset's cores for the server, when set
start_server() {  # start_server DB [OPTION]...: on a free port, sets port
    local db=$1
    shift
    "${pin[@]}" "$server" "$@" --listen 127.0.0.1:0 --db "$db" --posts-per-minute 0 --queue 10000 >"$work/server.log" 2>&1 &
    server_pid=$!
    port=""
    for _ in $(seq 6000); do  # an upgrade of a big board may take a while: 10 minutes at most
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

# Distinct played runs for the posting minute: more than a minute can use (about 1,000 a core a second).
replays=${KD_FIGURE_REPLAYS:-$((post_seconds * cores * 1200))}
mkdir -p "$work/replays"
"$build/tests/kd_make_replays" "$work/replays" "$replays" >/dev/null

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

figures() {
    local kind=$1 db=$2
    echo "== $kind"
    pin=(taskset -c "0-$((cores - 1))")
    start_server "$db" "--workers=$cores"
    pin=()
    wrk -t4 -c16 -d"${post_seconds}s" -s "$work/post.lua" "http://127.0.0.1:$port" >"$work/wrk-post.txt" 2>&1 || true
    stop_server
    python3 - "$kind" "$db" "$post_seconds" "$cores" "$work/wrk-post.txt" <<'EOF'
import re, sys
kind, db, seconds, cores, log = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
text = open(log).read()
req = re.search(r"Requests/sec:\s+([\d.]+)", text)
non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
total = re.search(r"(\d+) requests in", text)
ok = int(total.group(1)) - (int(non2xx.group(1)) if non2xx else 0)
print(f"{kind}: verified posts: {ok} created in {seconds:.0f} s on {cores} cores: "
      f"{ok / seconds:.0f} a second, {ok / seconds / cores:.0f} a second per core")
EOF

    # The board's read path: 100 connections on the top for 15 s.
    start_server "$db"
    wrk -t4 -c100 -d15s --latency "http://127.0.0.1:$port/api/v1/top" >"$work/wrk-top.txt" 2>&1
    echo "$kind: GET /api/v1/top, 100 connections: $(grep 'Requests/sec' "$work/wrk-top.txt" | awk '{print $2}') requests a second, p99 $(grep ' 99%' "$work/wrk-top.txt" | awk '{print $2}')"
    stop_server
}

# A board of many runs, made in the database itself from one real replay with the run's number
# after it, in schema version 1 (no bests) so that the server's start upgrades it.
big_board_sqlite() {
    python3 - "$1" "$work/replays/run-001.kdreplay" "$board_runs" <<'EOF'
import random, sqlite3, struct, sys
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
import hashlib, time
now = int(time.time())
def rows():
    for i in range(count):
        body = template + struct.pack("<Q", i)
        yield (f"player {rng.randrange(100000)}", rng.randrange(200000), 5000, 0,
               now - rng.randrange(30 * 86400), hashlib.sha256(body).digest(), body)
db.executemany("INSERT INTO runs (name, score, updates, flags, created, digest, replay) VALUES (?,?,?,?,?,?,?)", rows())
db.commit()
EOF
}
big_board_postgres() {
    local url=$1 bin
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
    local hex
    hex=$(xxd -p "$work/replays/run-001.kdreplay" | tr -d '\n')
    runuser -u postgres -- "$bin/psql" -q -X -d "$url" -v ON_ERROR_STOP=1 <<EOF
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (1);
CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,
 score BIGINT NOT NULL, updates BIGINT NOT NULL, flags BIGINT NOT NULL,
 created BIGINT NOT NULL, digest BYTEA NOT NULL UNIQUE, replay BYTEA NOT NULL);
CREATE INDEX runs_created ON runs (created);
SELECT setseed(0.1);
INSERT INTO runs (name, score, updates, flags, created, digest, replay)
SELECT 'player ' || floor(random() * 100000)::int, floor(random() * 200000)::int, 5000, 0,
       extract(epoch FROM now())::bigint - floor(random() * 30 * 86400)::bigint,
       sha256(b), b
FROM (SELECT decode('$hex', 'hex') || int8send(i) AS b FROM generate_series(1, $board_runs) AS i) AS r;
EOF
}
board_figures() {
    local kind=$1 db=$2 size=$3
    local t0 t1
    t0=$(date +%s.%N)
    start_server "$db"
    t1=$(date +%s.%N)
    echo "$kind: a board of $board_runs runs: $(eval "$size"), upgraded and started in $(echo "$t1 - $t0" | bc) s"
    # Each read a second after the last, so that none is answered from the server's second of memory.
    for period in all week day; do
        local times
        times=$(for _ in $(seq 9); do
                    sleep 1.05
                    curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/api/v1/top?period=$period&limit=100"
                done | sort -n)
        echo "$kind: top (period=$period, 100 rows) from the database at that size: median $(echo "$times" | sed -n 5p) s, worst $(echo "$times" | tail -1) s"
    done
    wrk -t4 -c100 -d15s --latency "http://127.0.0.1:$port/api/v1/top" >"$work/wrk-top.txt" 2>&1
    echo "$kind: GET /api/v1/top at that size, 100 connections: $(grep 'Requests/sec' "$work/wrk-top.txt" | awk '{print $2}') requests a second, p99 $(grep ' 99%' "$work/wrk-top.txt" | awk '{print $2}')"
    stop_server
}

figures sqlite "sqlite:$work/board.db"
pg_url=$("$root/.ci/postgres.sh" start "$work/pg")
figures postgresql "$pg_url"

big_board_sqlite "$work/big.db"
board_figures sqlite "sqlite:$work/big.db" 'du -h --apparent-size "$work/big.db" | cut -f1'
"$root/.ci/postgres.sh" stop "$work/pg"
pg_url=$("$root/.ci/postgres.sh" start "$work/pg")
big_board_postgres "$pg_url"
board_figures postgresql "$pg_url" 'runuser -u postgres -- psql -tA -d "$pg_url" -c "SELECT pg_size_pretty(pg_database_size(current_database()))"'
