"""What the front door check does to a server on 127.0.0.1 (run with /usr/bin/python3):

  front_door.py honest PORT REPLAY      200 GETs of the top, each on a new connection, then
                                        one POST: "p50 MS p99 MS failed N post STATUS MS"
  front_door.py idle PORT N SECONDS     N sockets that send nothing, each reopened when closed
  front_door.py endless PORT COUNT      COUNT chunked bodies that never end, at once: the
                                        status each got, or 0 for none
  front_door.py headers PORT MEGABYTES  one request with that many MB of header lines
  front_door.py sizes PORT              a 60 KB body with the form type, 70 KB by Content-Length
                                        and chunked: "STATUS STATUS STATUS"
  front_door.py spoof PORT COUNT        COUNT posts, each with an X-Forwarded-For address of its
                                        own, pipelined on 8 connections: how many were answered
  front_door.py rss PID                 the server's peak resident memory, in MB

Honest clients come from 127.0.0.2, so that a cap on connections from the attacker's address
(127.0.0.1) is not what lets them through."""
import http.client
import os
import socket
import sys
import threading
import time

HONEST = ("127.0.0.2", 0)


def status_of(data):
    line = data.split(b"\r\n", 1)[0].split()
    return int(line[1]) if len(line) >= 2 and line[1].isdigit() else 0


def send_until_answered(s, piece, times):
    """Sends piece up to `times` times, until the server answers or closes; then what it said,
    at least its status line (empty: nothing)."""
    got = b""
    s.settimeout(0.2)
    for _ in range(times):
        try:
            s.sendall(piece)
        except OSError:
            break
        try:
            got += s.recv(4096)
            if got:
                break
        except socket.timeout:
            pass
    s.settimeout(5)
    return read_on(s, got, lambda got: b"\r\n" in got)


def read_on(s, got=b"", enough=lambda got: False):
    """Reads on until the server closes (or fails, or enough(got)): what it has said by then."""
    try:
        while not enough(got):
            more = s.recv(4096)
            if not more:
                break
            got += more
    except OSError:
        pass
    return got


def connect(port, source=None, timeout=10):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=source)
    return s


def honest(port, replay):
    times, failed = [], 0
    for _ in range(200):
        t0 = time.monotonic()
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=5, source_address=HONEST)
            c.request("GET", "/api/v1/top")
            r = c.getresponse()
            r.read()
            c.close()
            if r.status != 200:
                failed += 1
        except Exception:
            failed += 1
            continue
        times.append((time.monotonic() - t0) * 1000)
        time.sleep(0.01)
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(len(times) * q))] if times else 99999
    body = open(replay, "rb").read()
    t0 = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10, source_address=HONEST)
        c.request("POST", "/api/v1/runs?name=honest", body, {"Content-Type": "application/octet-stream"})
        status = c.getresponse().status
    except Exception:
        status = 0
    post_ms = (time.monotonic() - t0) * 1000
    print(f"p50 {pick(0.5):.1f} p99 {pick(0.99):.1f} failed {failed} post {status} {post_ms:.0f}")


def idle(port, count, seconds):
    end = time.monotonic() + seconds
    def hold():
        while time.monotonic() < end:
            try:
                s = connect(port, timeout=2)
                s.settimeout(max(0.1, end - time.monotonic()))
                s.recv(1)  # the server's close, or the end
                s.close()
            except Exception:
                time.sleep(0.05)
    threads = [threading.Thread(target=hold, daemon=True) for _ in range(count)]
    for t in threads:
        t.start()
    time.sleep(seconds)


def endless(port, count):
    results = [0] * count
    def one(i):
        try:
            s = connect(port)
            s.sendall(b"POST /api/v1/runs?name=x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")
            chunk = b"10000\r\n" + b"x" * 0x10000 + b"\r\n"
            results[i] = status_of(send_until_answered(s, chunk, 20000))  # 1.3 GB at most, never ended
        except Exception:
            results[i] = 0
    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(*results)


def headers(port, megabytes):
    s = connect(port)
    s.sendall(b"GET /api/v1/top HTTP/1.1\r\nHost: x\r\n")
    line = b"X-Filler: " + b"y" * 1000 + b"\r\n"
    print(status_of(send_until_answered(s, line, megabytes * 1024 * 1024 // len(line))))


def sizes(port):
    out = []
    sixty = b"replay " + b"r" * (60 * 1024 - 7)
    seventy = b"replay " + b"r" * (70 * 1024 - 7)
    for body, chunked, kind in ((sixty, False, "application/x-www-form-urlencoded"),
                                (seventy, False, "application/octet-stream"), (seventy, True, "application/x-www-form-urlencoded")):
        s = connect(port, source=HONEST)
        head = f"POST /api/v1/runs?name=sizes HTTP/1.1\r\nHost: x\r\nContent-Type: {kind}\r\nConnection: close\r\n"
        if chunked:
            payload = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + 4096]), body[i:i + 4096]) for i in range(0, len(body), 4096))
            data = head.encode() + b"Transfer-Encoding: chunked\r\n\r\n" + payload + b"0\r\n\r\n"
        else:
            data = head.encode() + f"Content-Length: {len(body)}\r\n\r\n".encode() + body
        try:
            s.sendall(data)
        except OSError:
            pass
        got = read_on(s)
        body_text = got.split(b"\r\n\r\n", 1)[-1].decode(errors="replace")
        out.append(f"{status_of(got)}:{body_text}")
    print("\n".join(out))


def spoof(port, count):
    answered = [0] * 8
    def one(i):
        s = connect(port, timeout=30)
        share = count // 8
        for start in range(0, share, 500):
            batch = b"".join(
                b"POST /api/v1/runs?name=spoof HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: %d.%d.%d.%d\r\n"
                b"Content-Length: 7\r\n\r\nspoofed" % (10 + i, a // 65536, a // 256 % 256, a % 256)
                for a in range(start, min(share, start + 500)))
            want = min(share, start + 500) - start
            s.sendall(batch)
            got, seen = b"", 0
            while seen < want:
                more = s.recv(65536)
                if not more:
                    return
                got += more
                seen = got.count(b"HTTP/1.1 ")
            answered[i] += seen
    threads = [threading.Thread(target=one, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(sum(answered))


def rss(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            print(int(line.split()[1]) // 1024)


what = sys.argv[1]
if what == "honest":
    honest(int(sys.argv[2]), sys.argv[3])
elif what == "idle":
    idle(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
elif what == "endless":
    endless(int(sys.argv[2]), int(sys.argv[3]))
elif what == "headers":
    headers(int(sys.argv[2]), int(sys.argv[3]))
elif what == "sizes":
    sizes(int(sys.argv[2]))
elif what == "spoof":
    spoof(int(sys.argv[2]), int(sys.argv[3]))
elif what == "rss":
    rss(int(sys.argv[2]))
