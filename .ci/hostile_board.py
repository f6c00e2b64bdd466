#!/usr/bin/python3
# A wrong or hostile "leaderboard" on 127.0.0.1, for the game's client to be tried against:
#   hostile_board.py MODE PORTFILE LOGFILE
# MODE: page400 (a proxy's error page), garbage201 (201 and no run), huge (a gigabyte of
# answer), trickle (a byte every 2 s), silent (takes the connection, never answers).
# Prints its port to PORTFILE; writes "METHOD PATH BODYBYTES" a request to LOGFILE.
import socket, sys, threading, time

mode, port_file, log_file = sys.argv[1:4]
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
log = open(log_file, "a", buffering=1)
open(port_file, "w").write(str(listener.getsockname()[1]))

def serve(conn):
    try:
        conn.settimeout(30)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk: return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        length = 0
        for line in lines[1:]:
            if line.lower().startswith("content-length:"): length = int(line.split(":", 1)[1])
        while len(body) < length and len(body) <= 70000:  # reads no more than a board would
            chunk = conn.recv(65536)
            if not chunk: break
            body += chunk
        log.write(f"{lines[0].split(' ')[0]} {lines[0].split(' ')[1]} {length}\n")
        if mode == "page400":
            page = b"<html><body><h1>400 Bad Request</h1>nginx</body></html>"
            conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % len(page) + page)
        elif mode == "garbage201":
            conn.sendall(b"HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nhello")
        elif mode == "huge":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n")
            block = b"[" * 65536
            for _ in range(16384):
                conn.sendall(block)
        elif mode == "trickle":
            for b in b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + b"{" * 100:
                conn.sendall(bytes([b]))
                time.sleep(2)
        elif mode == "silent":
            time.sleep(60)
    except OSError:
        pass
    finally:
        conn.close()

while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
