#!/usr/bin/env bash
# The board's deployment of several servers, started as packaging/deploy/ describes it, on
# 127.0.0.1 only: Debian's nginx with the shipped site (TLS with a certificate the check makes,
# its ports moved), two servers started by the command of kippeldash-server@.service, and a
# PostgreSQL cluster the check makes (.ci/postgres.sh).
#   .ci/deployment_check.sh [BUILD_DIR]      (build/ unless told)
# Under wrk's GETs of the board through nginx, with posts from 40 addresses beside them, one
# server is killed with kill -9: no more GETs fail than the few in flight at the kill (nginx
# sends the rest to the other server), every post answered 201 is on the board after, and the
# killed server, started again, serves again (the other killed in turn, GETs still answer).
# Prints PASS/FAIL lines and "N passed, N failed"; exits nonzero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
server=$build/server/kippeldash-server
py=/usr/bin/python3
tools/install-deps.sh --server >/dev/null

source .ci/lib.sh
check_begin "deployment check"

work=$(mktemp -d -t kd-deployment.XXXXXX)
declare -A server_pid=()
nginx_started=""
cleanup() {
    for p in "${server_pid[@]}"; do kill -9 "$p" 2>/dev/null; done
    [[ -n "$nginx_started" ]] && nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null
    wait 2>/dev/null
    .ci/postgres.sh stop "$work/pg" 2>/dev/null
    rm -rf "$work"
}
on_exit cleanup

# Free ports for nginx's 443 and the two servers (the site names 8081 and 8082).
read -r tls_port port_a port_b < <("$py" -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

pg_url=$(.ci/postgres.sh start "$work/pg") || give_up "a PostgreSQL cluster of the check's own"

# start_server PORT: the unit's own command, its port and database filled in.
unit=packaging/deploy/kippeldash-server@.service
command=$(sed -n 's/^ExecStart=//p' "$unit")
start_server() {
    local port=$1 words args=()
    read -r -a words <<<"$command"
    for w in "${words[@]}"; do
        case "$w" in
            /usr/bin/kippeldash-server) args+=("$server") ;;
            '${KD_DB}') args+=("$pg_url") ;;
            *) args+=("${w//%i/$port}") ;;
        esac
    done
    "${args[@]}" --workers 2 >"$work/server-$port.log" 2>&1 &
    server_pid[$port]=$!
    for _ in $(seq 200); do
        grep -q "listening on 127.0.0.1:$port" "$work/server-$port.log" && return 0
        kill -0 "${server_pid[$port]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "the server on $port did not start: $(tail -n 3 "$work/server-$port.log")"
    return 1
}
start_server "$port_a" && start_server "$port_b" && pass "two servers on one PostgreSQL board ($command)" ||
    give_up "two servers started"

# nginx: the shipped site, its listening ports and the servers' moved to the free ones, its
# certificate one made here; the rest of it as shipped.
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=board.example.org \
    -keyout "$work/nginx/board.key" -out "$work/nginx/board.pem" >/dev/null 2>&1
"$py" - packaging/deploy/kippeldash-board.nginx.conf "$work/nginx" "$tls_port" "$port_a" "$port_b" \
    >"$work/nginx/site.conf" <<'EOF'
import re, sys
site, folder, tls, a, b = sys.argv[1:]
text = open(site).read()
text = re.sub(r"server \{\s*listen 80;.*?\n\}\n", "", text, count=1, flags=re.S)  # the redirect from http
text = text.replace("listen 443 ssl http2;", f"listen 127.0.0.1:{tls} ssl http2;").replace("    listen [::]:443 ssl http2;\n", "")
text = text.replace("127.0.0.1:8081", f"127.0.0.1:{a}").replace("127.0.0.1:8082", f"127.0.0.1:{b}")
text = text.replace("/etc/ssl/certs/kippeldash-board.pem", f"{folder}/board.pem")
text = text.replace("/etc/ssl/private/kippeldash-board.key", f"{folder}/board.key")
print(text)
EOF
user_line=""
[[ $(id -u) -eq 0 ]] && user_line="user root;"
cat >"$work/nginx/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    include $work/nginx/site.conf;
}
EOF
if nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.log"; then
    nginx_started=yes
    pass "nginx with the shipped site"
else
    give_up "nginx with the shipped site: $(cat "$work/nginx/start.log")"
fi
board="https://127.0.0.1:$tls_port"
expect "the board through nginx" 200 "$(curl -sk -o /dev/null -w '%{http_code}' --max-time 10 "$board/api/v1/top")"
expect "a body over 64 KB stops at nginx" 413 \
    "$(head -c 70000 /dev/zero | curl -sk -o /dev/null -w '%{http_code}' --max-time 10 --data-binary @- "$board/api/v1/runs?name=big")"

mkdir -p "$work/replays"
"$build/tests/kd_make_replays" "$work/replays" 120 >/dev/null || give_up "replays made"

# Posts beside the reads: 40 addresses of 127.0.0.0/8, three posts each (nginx's burst), one
# every 0.25 s in all; "STATUS ID" a post.
"$py" - "$tls_port" "$work/replays" >"$work/posts.txt" 2>"$work/posts.err" <<'EOF' &
import http.client, json, ssl, sys, time
port, replays = int(sys.argv[1]), sys.argv[2]
context = ssl._create_unverified_context()
for i in range(120):
    source = f"127.0.0.{10 + i % 40}"
    body = open(f"{replays}/run-{i + 1:03d}.kdreplay", "rb").read()
    status, run_id = 0, 0
    try:
        c = http.client.HTTPSConnection("127.0.0.1", port, timeout=30, context=context, source_address=(source, 0))
        c.request("POST", f"/api/v1/runs?name=p{i + 1:03d}", body, {"Content-Type": "application/octet-stream"})
        r = c.getresponse()
        status = r.status
        data = r.read()
        if status == 201:
            run_id = json.loads(data)["id"]
    except Exception as e:
        print(e, file=sys.stderr)
    print(status, run_id, flush=True)
    time.sleep(0.25)
EOF
poster=$!

wrk -t2 -c32 -d16s "$board/api/v1/top" >"$work/wrk.txt" 2>&1 &
load=$!
sleep 6
kill -9 "${server_pid[$port_a]}"
wait "${server_pid[$port_a]}" 2>/dev/null
unset "server_pid[$port_a]"
echo "killed the server on $port_a under load"
wait "$load"
wait "$poster"
requests=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$work/wrk.txt")
non2xx=$(sed -n 's/.*Non-2xx or 3xx responses: \([0-9]*\).*/\1/p' "$work/wrk.txt")
errors=$(sed -n 's/.*Socket errors: connect \([0-9]*\), read \([0-9]*\), write \([0-9]*\), timeout \([0-9]*\).*/\1 \2 \3 \4/p' "$work/wrk.txt")
bad=$((${non2xx:-0} + $(tr ' ' '+' <<<"${errors:-0}")))
echo "wrk through nginx: ${requests:-0} GETs, ${non2xx:-0} not 2xx, socket errors: ${errors:-none}"
if [[ ${requests:-0} -gt 1000 && $bad -le 10 ]]; then
    pass "under load, kill -9 of one server: $bad of $requests GETs failed"
else
    fail "under load, kill -9 of one server: $bad of ${requests:-0} GETs failed"
fi
created=$(awk '$1 == 201' "$work/posts.txt" | wc -l)
others=$(awk '$1 != 201 { print $1 }' "$work/posts.txt" | sort | uniq -c | tr -s ' ' | tr '\n' ',')
echo "posts through nginx: $created of 120 answered 201 (others: ${others:-none})"
[[ $created -ge 60 ]] && pass "posts through nginx beside the load: $created answered 201" ||
    fail "posts through nginx: $created answered 201"
lost=0
while read -r status id; do
    [[ $status == 201 ]] || continue
    [[ $(curl -sk -o /dev/null -w '%{http_code}' --max-time 10 "$board/api/v1/runs/$id") == 200 ]] || lost=$((lost + 1))
done <"$work/posts.txt"
expect "every 201 is on the board after" 0 "$lost"

# The killed server started again joins: with the other one killed, the board still answers.
start_server "$port_a" || fail "the killed server started again"
sleep 6  # nginx's fail_timeout for the server it saw fail
kill -9 "${server_pid[$port_b]}"
wait "${server_pid[$port_b]}" 2>/dev/null
unset "server_pid[$port_b]"
statuses=""
for _ in 1 2 3 4 5; do statuses+="$(curl -sk -o /dev/null -w '%{http_code}' --max-time 10 "$board/api/v1/top") "; done
expect "the restarted server serves the board alone" "200 200 200 200 200 " "$statuses"

check_end
