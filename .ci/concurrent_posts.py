#!/usr/bin/python3
"""200 posts to a board at once, and a signal to the server as the twentieth 201 comes back.
Prints "NNN STATUS ID" a post (STATUS 0: no answer).
    concurrent_posts.py PORT SERVER_PID REPLAYS FIRST NAME_PREFIX KILL|TERM"""
import json
import os
import signal
import sys
import threading
import urllib.error
import urllib.request

port, pid, replays, first, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
sig = {"KILL": signal.SIGKILL, "TERM": signal.SIGTERM}[sys.argv[6]]
posts = [f"{i:03d}" for i in range(first, first + 200)]
bodies = {n: open(f"{replays}/run-{n}.kdreplay", "rb").read() for n in posts}
start = threading.Barrier(len(posts), timeout=30)
lock = threading.Lock()
created = []
results = {}


def post(n):
    req = urllib.request.Request(f"http://127.0.0.1:{port}/api/v1/runs?name={prefix}{n}", data=bodies[n],
                                 method="POST")
    status, run_id = 0, 0
    try:
        start.wait()
        with urllib.request.urlopen(req, timeout=30) as r:
            status, run_id = r.status, json.loads(r.read())["id"]
    except urllib.error.HTTPError as e:
        status = e.code
    except Exception:
        pass
    with lock:
        results[n] = (status, run_id)
        if status == 201:
            created.append(n)
            if len(created) == 20:
                os.kill(pid, sig)


threads = [threading.Thread(target=post, args=(n,)) for n in posts]
for t in threads:
    t.start()
for t in threads:
    t.join()
for n in posts:
    print(n, *results[n])
