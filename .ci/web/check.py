#!/usr/bin/python3
"""The page in a real browser: Debian's Chromium, headless, driven over its DevTools protocol.

Serves the built page from 127.0.0.1, and checks that the canvas shows, pixel for pixel, frames
that kippeldash-sim draws for the same updates; that Space starts a game; that a game that sets
a record leaves it in localStorage, where the title finds it after a reload; that F1 puts the
frame rate in the page's title; that stored text reads as a file of those bytes would; that the
page is installable and plays offline, and that a new build served is what the next visit runs. Also
takes a screenshot and, with --measure, prints the figures: time to the first frame and the
renderer's CPU on the title.

    check.py --page build-web --sim build/runner/kippeldash-sim [--screenshot FILE] [--measure]
"""
import argparse
import base64
import glob
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zipfile

import websocket  # python3-websocket

WIDTH, HEIGHT = 480, 360
TITLE = "Kippel Dash!!"
RECORD_KEY = "hiscore.cfg"


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=20.0, every=0.05):
    """Polls probe() until it gives something true, for at most `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Failure as failure:
            # A page that reloads itself (the panel's choices do) has no document to ask
            # for a moment: not yet, rather than a failure.
            if "navigated or closed" not in str(failure) and "Cannot find context" not in str(failure):
                raise
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(every)


# --- the pictures the runner draws -------------------------------------------------------

def bmp_to_rgb(data):
    """A 24-bit BMP as top-down R, G, B bytes."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24 or width != WIDTH or abs(height) != HEIGHT:
        raise Failure(f"unexpected BMP: {width} x {height}, {bits} bits")
    stride = (width * 3 + 3) & ~3
    out = bytearray(width * 3 * HEIGHT)
    for y in range(HEIGHT):
        src = y if height < 0 else HEIGHT - 1 - y
        row = data[offset + src * stride: offset + src * stride + width * 3]
        dst = out[y * width * 3:(y + 1) * width * 3]
        dst[0::3], dst[1::3], dst[2::3] = row[2::3], row[1::3], row[0::3]
        out[y * width * 3:(y + 1) * width * 3] = dst
    return bytes(out)


def digest(rgb):
    return hashlib.sha256(rgb).hexdigest()


def sim_frames(sim, start, updates=None, record=None, keys=None, extra=()):
    """The digests of the frames the runner draws after updates 1..updates (a whole game when
    not given), in order, with the record file holding `record` (bytes) or absent, and the
    keys of the key script `keys` (its text) held."""
    with tempfile.TemporaryDirectory() as work:
        def run(*args):
            if record is not None:
                with open(os.path.join(work, RECORD_KEY), "wb") as f:
                    f.write(record)
            if keys is not None:
                with open(os.path.join(work, "keys"), "w") as f:
                    f.write(keys)
                args = ("--keys", "keys") + args
            done = subprocess.run([os.path.abspath(sim), "--start", start, *extra, *args], cwd=work,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                raise Failure(f"kippeldash-sim: {done.stderr.strip()}")
            return done.stdout

        if updates is None:  # a game run stops when the game is over
            updates = len(run("--trace").splitlines())
        shots = [a for n in range(1, updates + 1) for a in ("--shot", f"{n}:{n}.bmp")]
        run("--updates", str(updates), *shots)
        shots = []
        for n in range(1, updates + 1):
            with open(os.path.join(work, f"{n}.bmp"), "rb") as f:
                shots.append(digest(bmp_to_rgb(f.read())))
        return shots


def first_updates(shots):
    """{digest: the first update that draws it}"""
    frames = {}
    for n, d in enumerate(shots, 1):
        frames.setdefault(d, n)
    return frames


# --- the browser -------------------------------------------------------------------------

class Page:
    """One tab, over the DevTools protocol."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.console = []  # what the page said, for a failure's report

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                args = message["params"]["args"]
                self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                             for a in args))
            elif message.get("method") == "Runtime.exceptionThrown":
                self.console.append(json.dumps(message["params"]["exceptionDetails"])[:2000])
            if message.get("id") != self.next_id:
                continue  # an event
            if "error" in message:
                raise Failure(f"{method}: {message['error']}")
            return message["result"]

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def title(self):
        return self.eval("document.title")

    def frames_shown(self):
        return self.eval("(window.Module && Module.framesShown) || 0")

    def canvas_digest(self):
        """SHA-256 of the canvas's R, G, B bytes, row by row, as the runner's frames are hashed."""
        result = self.call("Runtime.evaluate", awaitPromise=True, returnByValue=True, expression="""
            (async () => {
                const c = Module.canvas;
                const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                const rgb = new Uint8Array(d.length / 4 * 3);
                for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
                    rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
                }
                const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
                const hex = Array.from(hash, b => b.toString(16).padStart(2, '0')).join('');
                return [c.width, c.height, hex];
            })()""")
        if "exceptionDetails" in result:
            raise Failure(f"reading the canvas: {result['exceptionDetails']}")
        width, height, hexdigest = result["result"]["value"]
        if (width, height) != (WIDTH, HEIGHT):
            raise Failure(f"the canvas is {width} x {height}")
        return hexdigest

    def key(self, code, key, virtual_key):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, code=code, key=key,
                      windowsVirtualKeyCode=virtual_key)

    def touch(self, kind, x=0, y=0):
        points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def canvas_point(self, fx, fy):
        """A point of the canvas on the page, as fractions of its width and height."""
        return self.eval(f"""(() => {{
            const r = Module.canvas.getBoundingClientRect();
            return [r.left + r.width * {fx}, r.top + r.height * {fy}];
        }})()""")

    def storage(self):
        return self.eval(f"localStorage.getItem('{RECORD_KEY}')")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def serve(folder):
    """Serves server.folder (folder at first); with server.online false it answers nothing:
    each connection is closed unanswered, as if the network were gone."""
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})

        def __init__(self, request, client_address, server):
            super().__init__(request, client_address, server, directory=server.folder)

        def handle(self):
            if self.server.online:
                super().handle()

        def log_message(self, *args):
            pass

    server = Server(("127.0.0.1", 0), Handler)
    server.folder, server.online = folder, True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(profile):
    args = ["/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--remote-debugging-port=0",
            "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    # Its crash reports and caches too go to the fresh profile, not to the user's home.
    env = dict(os.environ, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
    browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                               start_new_session=True)
    port_file = os.path.join(profile, "DevToolsActivePort")

    def port():
        if browser.poll() is not None:
            raise Failure(f"chromium exited with {browser.returncode}")
        try:
            with open(port_file) as f:
                return int(f.readline())
        except (OSError, ValueError):
            return None

    debug_port = wait_for("chromium's DevTools port", port)
    return browser, debug_port


def page_socket(debug_port):
    def find():
        with urllib.request.urlopen(f"http://127.0.0.1:{debug_port}/json/list") as r:
            targets = json.load(r)
        return next((t["webSocketDebuggerUrl"] for t in targets if t["type"] == "page"), None)
    return wait_for("the page's DevTools target", find)


def renderer_cpu_seconds(profile):
    """User plus system CPU of this Chromium's renderer processes, from /proc."""
    total = 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()  # Chromium rewrites it as one line
            ours = f"--user-data-dir={profile}".encode()
            if b"--type=renderer" not in cmdline or ours not in cmdline:
                continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            continue
    return total


# --- the checks --------------------------------------------------------------------------

def match(page, frames, what):
    update = frames.get(page.canvas_digest())
    if update is None:
        raise Failure(f"{what}: the canvas equals none of the runner's frames")
    return update


def load(page, url):
    page.call("Page.navigate", url=url)
    wait_for("the first frame", lambda: page.frames_shown() > 0)


def change_and_reload(page, script, what):
    """Runs script, after which the page reloads itself (the panel's choices do), and waits
    for the new page's first frame. location.reload() only asks: the old page goes on drawing
    for a moment, and a key sent to it meanwhile is lost with it, so the old page is marked
    and only an unmarked one counts."""
    page.eval("window.kdOldPage = true;" + script)
    wait_for(what, lambda: page.eval("!window.kdOldPage && ((window.Module && Module.framesShown) || 0) > 0"),
             timeout=10)


def check_board(args, page):
    """The page as its own board serves it: the record's run posted with fetch(), on the board
    byte for byte; the board's page with a watch link; ?run=ID starts the game watching it."""
    db = tempfile.mkdtemp(prefix="kd-web-board-")
    server = subprocess.Popen([args.server, "--listen", "127.0.0.1:0", "--db", f"sqlite:{db}/board.db",
                               "--web", os.path.abspath(args.page), "--posts-per-minute", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = server.stdout.readline()
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not m:
            raise Failure(f"the board did not start: {line}")
        board = f"http://127.0.0.1:{m[1]}"

        def get(path):
            with urllib.request.urlopen(board + path, timeout=10) as r:
                return r.read()

        # A fresh origin: the player's name in the page's settings.cfg, no record yet.
        load(page, board + "/play/")
        name = "web player"
        page.eval("localStorage.clear(), localStorage.setItem('settings.cfg', '" +
                  f"player_name={name}\nattract=0\n".encode().hex() + "')")
        load(page, board + "/play/")
        time.sleep(0.5)
        page.key("Space", " ", 0x20)  # no key held: the hero flies into a tree, a record
        best = wait_for("the record's run kept by the page", lambda: page.eval("localStorage.getItem('best-run.kdreplay')"),
                        timeout=60)

        def listed():
            runs = json.loads(get("/api/v1/top"))["runs"]
            return runs[0] if runs and runs[0]["name"] == name else None
        run = wait_for("the board listing the page's run", listed, timeout=20)
        if get(f"/api/v1/runs/{run['id']}/replay") != bytes.fromhex(best):
            raise Failure("the board's replay is not the page's best-run.kdreplay")
        left = page.eval("Object.keys(localStorage).filter(k => k.startsWith('replays/outbox/')).length")
        if left:
            raise Failure(f"{left} runs left in the page's outbox")
        print(f"web check: the page served by its board posted its record run: {run}")

        html = get("/").decode()
        if f'<a href="/play/?run={run["id"]}">watch</a>' not in html or "data:image/png," not in html:
            raise Failure("the board's page has no watch link or no icon")
        load(page, board + f"/play/?run={run['id']}")
        watched = wait_for("the page watching the run",
                           lambda: page.eval("Module.arguments && Module.arguments.join(' ').startsWith("
                                             "'--replay dropped.kdreplay ') && localStorage.getItem('dropped.kdreplay')"),
                           timeout=20)
        if watched != best:
            raise Failure("?run= started the game with other bytes than the run's")
        print("web check: the board's page links each run to /play/?run=ID, which starts the game watching it")

        # Today's daily board beside the other, from the board's own today: a daily run of
        # today (made by kd_make_replays) on it, and not on the board of all time.
        today = time.strftime("%Y-%m-%d", time.gmtime())
        made = os.path.join(db, "daily")
        os.makedirs(made)
        make = os.path.join(os.path.dirname(os.path.abspath(args.sim)), "..", "tests", "kd_make_replays")
        subprocess.run([make, made, "0", today], check=True, stdout=subprocess.DEVNULL)
        request = urllib.request.Request(board + "/api/v1/runs?name=daily%20player", method="POST",
                                         data=open(os.path.join(made, "daily-today.kdreplay"), "rb").read())
        with urllib.request.urlopen(request, timeout=30) as r:
            if r.status != 201:
                raise Failure(f"the daily run was not stored: {r.status}")
        load(page, board + "/play/")
        shown = wait_for("the page's daily board",
                         lambda: page.eval("(t => !t.hidden && t.textContent)(document.getElementById('daily_board'))"),
                         timeout=20)
        if f"Daily run {today}" not in shown or "daily player" not in shown:
            raise Failure(f"the page's daily board: {shown!r}")
        if "daily player" in page.eval("document.getElementById('board').textContent"):
            raise Failure("a daily run on the page's board of all time")
        print(f"web check: the page shows today's daily board beside the other: {shown!r}")

        # With ghost=board, the menu's Daily run asks the board that serves the page for the
        # day's best and flies it beside the game: the runner's frames with that run as --ghost.
        ghost = os.path.join(made, "daily-today.kdreplay")
        alone = set(sim_frames(args.sim, "game", 60, extra=("--daily", today)))
        raced = {d: n for d, n in first_updates(sim_frames(args.sim, "game", 60, extra=("--daily", today, "--ghost", ghost))).items()
                 if d not in alone}  # until the two heroes part, the ghost hides behind the other
        if len(raced) < 20:
            raise Failure(f"only {len(raced)} of the runner's frames with the ghost differ from its frames without")
        page.eval("localStorage.setItem('settings.cfg', '" +
                  f"player_name={name}\nattract=0\nghost=board\n".encode().hex() + "')")
        load(page, board + "/play/")
        shown = play_daily(page, raced)
        if len(shown) < 5:
            raise Failure(f"the page's daily run showed {len(shown)} of the runner's frames with the board's best "
                          "as its ghost")
        print(f"web check: the page's daily run races the board's best of the day, the canvas matched the "
              f"runner's --daily {today} --ghost updates {sorted(shown)[:5]}")
    finally:
        server.terminate()
        try:
            server.wait(timeout=15)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(db, ignore_errors=True)


def check(args, page, url, profile):
    print("web check: the runner's frames", flush=True)
    # Long after the logo's slide the title only blinks its caption: the settled pictures.
    title_shots = sim_frames(args.sim, "title", 60)
    title_frames, settled = first_updates(title_shots), set(title_shots[40:])
    game_frames = first_updates(sim_frames(args.sim, "game"))

    load(page, url)
    if page.title() != TITLE:
        raise Failure(f"the page's title is {page.title()!r}")
    # From the logo's slide to the blinking caption: every frame the page shows is one the
    # runner draws, and both states of the caption come by.
    seen = set()
    wanted = {title_frames[d] for d in settled}
    end = time.monotonic() + 5
    while time.monotonic() < end and not wanted <= seen:
        seen.add(match(page, title_frames, "title"))
        time.sleep(0.01)
    if not wanted <= seen:
        raise Failure(f"the title showed updates {sorted(seen)}: not both states of the caption")
    print(f"web check: title ok, the canvas matched the runner's updates {sorted(seen)}")

    if args.measure:
        first = page.eval("Module.firstFrameMs")
        before = renderer_cpu_seconds(profile)
        time.sleep(10)
        cpu = renderer_cpu_seconds(profile) - before
        print(f"web figures: first frame {first:.0f} ms after navigation; renderer CPU on the "
              f"title {cpu:.2f} s in 10 s ({cpu * 10:.1f} % of a core)")

    # The sound: opened after the first frame, suspended by the browser until a key.
    state = wait_for("the audio context", lambda: page.eval("Module.audioContext && Module.audioContext.state"))
    if state != "suspended":
        raise Failure(f"before the first key the audio context is {state!r}, not 'suspended'")

    # Space starts a game; with no key held the hero flies into a tree and the run scores.
    # Every frame of the game is one the runner draws, until the page is back on the title.
    page.key("Space", " ", 0x20)
    wait_for("the game", lambda: page.canvas_digest() in game_frames)
    state = wait_for("the audio context running",
                     lambda: page.eval("Module.audioContext.state === 'running' && 'running'"), timeout=5)
    shown = set()
    while True:
        shown_now = page.canvas_digest()
        update = game_frames.get(shown_now)
        if update is None:
            break
        shown.add(update)
        time.sleep(0.03)
    if max(shown) < max(game_frames.values()) - 10:
        raise Failure(f"the game showed updates {min(shown)}..{max(shown)}, then a frame the "
                      "runner never draws")
    print(f"web check: game ok, the canvas matched the runner's updates {min(shown)}..{max(shown)}")
    peak = page.eval("Module.audioPeak")
    if not peak:
        raise Failure("the game is over and the page's sound gave only silent samples")
    print(f"web check: sound: the audio context suspended before the first key, {state} after it, "
          f"samples up to {peak} of 32768 in the game")
    stored = page.storage()
    if stored is None:
        raise Failure("the game is over and localStorage holds no record")
    try:
        record = bytes.fromhex(stored)
    except ValueError:
        record = b""
    if not 4 <= len(record) <= 8:
        raise Failure(f"localStorage holds {stored!r}")
    recorded_title = sim_frames(args.sim, "title", 60, record=record)
    if shown_now not in recorded_title:
        raise Failure("after the game the canvas is not the runner's title with the record")
    print(f"web check: record stored as {stored!r}, and the title shows it")

    # After a reload the title shows the record it finds in localStorage.
    load(page, url)
    wait_for("the title with the record",
             lambda: page.canvas_digest() in recorded_title[40:], timeout=10)
    print("web check: after a reload the title shows the record")

    if args.screenshot:
        # With the caption shown: it stays for 18 frames, long enough to be caught.
        caption = recorded_title[24]
        wait_for("the caption", lambda: page.canvas_digest() == caption, timeout=5, every=0.01)
        shot = page.call("Page.captureScreenshot", format="png")
        with open(args.screenshot, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        print(f"web check: screenshot in {args.screenshot}")

    page.key("F1", "F1", 0x70)
    prefix = TITLE + " FPS : "
    shown_title = wait_for("the frame rate in the title",
                           lambda: (lambda t: t if t.startswith(prefix) else None)(page.title()),
                           timeout=5)
    # The first readout counts a partial second; the next one is the steady rate.
    time.sleep(2.2)
    print(f"web check: F1 ok, {shown_title!r}, then {page.title()!r}")

    # Stored text the game never writes reads as the same bytes in a file would: digits in
    # either case, a stored line end, more than the record's nine bytes; and text that is not
    # hex at all is no record.
    for text, file_bytes in (("0D0A000000", bytes.fromhex("0d0a000000")),
                             ("0900000000000000ff07", bytes.fromhex("0900000000000000ff07")),
                             ("zz", None)):
        page.eval(f"localStorage.setItem('{RECORD_KEY}', '{text}')")
        expected = sim_frames(args.sim, "title", 60, record=file_bytes)[40:]
        load(page, url)
        wait_for(f"the title with {text!r} stored", lambda: page.canvas_digest() in expected,
                 timeout=10)
    print("web check: stored text read as a file's bytes")
    # Text that is not hex is corrupt: kept aside, so that the next record is stored.
    check_aside(page, RECORD_KEY)

    # The page sizes the canvas by the game's own fit rule: twice over on this page of
    # 1000 x 880 (see main), once on a page too small for that, and on a phone's screen of
    # 390 x 844 at three screen pixels to one of the page's at twice over in those (320 of
    # the page's pixels).
    for width, height, ratio, css in ((1000, 880, 1, "960px"), (700, 600, 1, "480px"), (390, 844, 3, "320px")):
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=False)
        wait_for(f"the canvas {css} wide on a page of {width} x {height} at {ratio} screen pixels a pixel",
                 lambda: page.eval("Module.canvas.style.width") == css, timeout=5)
    # On a page 400 wide the frame is shown smaller than its own size, whole on the page.
    page.call("Emulation.setDeviceMetricsOverride", width=400, height=600, deviceScaleFactor=1, mobile=False)
    wait_for("the canvas below its own size, whole on a page of 400 x 600", lambda: page.eval(
        "(r => r.width < 480 && r.width > 100 && r.right <= innerWidth && r.bottom <= innerHeight)"
        "(Module.canvas.getBoundingClientRect())"), timeout=5)
    page.call("Emulation.setDeviceMetricsOverride", width=1000, height=880, deviceScaleFactor=1, mobile=False)
    print("web check: the canvas at the largest whole scale that fits the page, smaller on a small one")

    # The Pause key pauses a game and goes on with it.
    page.key("F2", "F2", 0x71)
    page.key("Space", " ", 0x20)
    wait_for("a game", lambda: page.canvas_digest() in game_frames)
    page.key("Pause", "Pause", 0x13)
    wait_for("the paused title", lambda: "Paused" in page.title(), timeout=5)
    # A second tap read in the very next frame is the same press to the game: a frame between.
    time.sleep(0.1)
    page.key("Pause", "Pause", 0x13)
    wait_for("the game going on", lambda: "Paused" not in page.title(), timeout=5)
    print("web check: Pause pauses the game and goes on")
    stored = wait_for("the record of a game after a corrupt one", page.storage, timeout=30)
    print(f"web check: after a corrupt record the next one is stored as {stored!r}")

    # The page's key map, key by key as the browser names them: the keypad by NumLock, Pause,
    # and a key pressed a second time after it came up.
    for code, num_lock, steps in (("Numpad8", False, [("keydown", 0x26, 1), ("keyup", 0x26, 0)]),
                                  ("Numpad8", True, [("keydown", 0x68, 1), ("keyup", 0x68, 0)]),
                                  ("Numpad2", False, [("keydown", 0x28, 1), ("keyup", 0x28, 0)]),
                                  ("Pause", False, [("keydown", 0x13, 1), ("keyup", 0x13, 0)]),
                                  ("Space", False, [("keydown", 0x20, 1), ("keyup", 0x20, 0),
                                                    ("keydown", 0x20, 1), ("keyup", 0x20, 0)])):
        for kind, virtual_key, down in steps:
            held = page.eval(
                f"window.dispatchEvent(new KeyboardEvent('{kind}', {{code: '{code}', "
                f"modifierNumLock: {'true' if num_lock else 'false'}}})), kdPage.down[{virtual_key}]")
            if held != down:
                raise Failure(f"{code} {kind} with NumLock {'on' if num_lock else 'off'}: "
                              f"key {virtual_key:#04x} is {'down' if held else 'up'}")
    print("web check: the key map: the keypad by NumLock, Pause, a second Space")
    # What follows starts with no record again; the replays kept so far stay.
    page.eval("Object.keys(localStorage).filter(k => !k.startsWith('replays/') && k !== 'best-run.kdreplay')"
              ".forEach(k => localStorage.removeItem(k))")

    # The keypad's 4 is a key of its own with NumLock on, and with NumLock off the arrow
    # printed on it, as on the desktop: only then does it start a game from the title. (With
    # the record taken away above, the title is the runner's.)
    load(page, url)

    def keypad(kind, numlock):
        page.eval(f"window.dispatchEvent(new KeyboardEvent('{kind}', "
                  f"{{code: 'Numpad4', modifierNumLock: {numlock}}}))")
    keypad("keydown", "true")
    end = time.monotonic() + 1
    while time.monotonic() < end:
        match(page, title_frames, "keypad 4 with NumLock on, on the title")
        time.sleep(0.03)
    keypad("keyup", "true")
    keypad("keydown", "false")
    wait_for("a game started by keypad 4 with NumLock off", lambda: page.canvas_digest() in game_frames,
             timeout=3, every=0.01)
    keypad("keyup", "false")
    print("web check: keypad 4 is Left with NumLock off only")
    return game_frames


def check_settings_aside(page, url):
    """The settings entry as the record's (last: the panel writes it)."""
    page.eval("localStorage.setItem('settings.cfg', 'zz')")
    load(page, url)
    wait_for("the settings read", lambda: page.eval("localStorage.getItem('settings.cfg.bad')") == "zz", timeout=10)
    check_aside(page, "settings.cfg")


def check_aside(page, key):
    """Stored text that is not hex is corrupt: kept aside as KEY.bad, so that the next save stores."""
    aside = page.eval(f"[localStorage.getItem('{key}'), localStorage.getItem('{key}.bad')]")
    if aside != [None, "zz"]:
        raise Failure(f"after loading 'zz' from {key}, localStorage holds {aside!r} for it and {key}.bad")
    print(f"web check: a corrupt {key} kept aside as {key}.bad")


def check_touch(args, page, url, game_frames):
    """A tap starts a game; a finger held on the upper half steers up, frame for frame as the
    runner's game with Up held; nothing over the canvas scrolls or zooms."""
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
    load(page, url)
    if page.eval("getComputedStyle(Module.canvas).touchAction") != "none":
        raise Failure("the canvas lets the browser scroll or zoom under a finger")
    title_frames = set(sim_frames(args.sim, "title", 60)[40:])
    wait_for("the title", lambda: page.canvas_digest() in title_frames, timeout=10)
    x, y = page.canvas_point(0.5, 0.75)
    page.touch("touchStart", x, y)
    page.touch("touchEnd")
    wait_for("a game after a tap", lambda: page.canvas_digest() in game_frames, timeout=5)
    # The game stores its score as the record (nothing above it is stored): the title shows it.
    wait_for("the game's record", page.storage, timeout=20)
    recorded = set(sim_frames(args.sim, "title", 60, record=bytes.fromhex(page.storage()))[40:])
    wait_for("the game's end", lambda: page.canvas_digest() in title_frames | recorded, timeout=20)
    print("web check: a tap starts a game")
    page.eval(f"localStorage.removeItem('{RECORD_KEY}')")  # the title without a record again

    held_up = first_updates(sim_frames(args.sim, "game", 60, keys="1 UP\n"))
    unsteered = set(game_frames)
    # The first game of a page again, so that its trees are those of the runner's first game.
    load(page, url)
    wait_for("the title", lambda: page.canvas_digest() in title_frames, timeout=10)
    x, y = page.canvas_point(0.5, 0.25)
    page.touch("touchStart", x, y)
    shown = set()
    end = time.monotonic() + 1.5
    while time.monotonic() < end:
        update = held_up.get(page.canvas_digest())
        if update is not None:
            shown.add(update)
        time.sleep(0.02)
    page.touch("touchEnd")
    steered = [u for u in shown if next(d for d, n in held_up.items() if n == u) not in unsteered]
    if not steered:
        raise Failure(f"holding the upper half showed updates {sorted(shown)}, none of them steered up")
    print(f"web check: holding the upper half steers up, the canvas matched the runner's updates "
          f"{min(shown)}..{max(shown)} with Up held")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)


def check_arrows(args, page, url, game_frames):
    """Each arrow held from the title starts a game and steers it, frame for frame as the
    runner's game with that key held: the page's key map reads the browser's own key codes."""
    title_frames = set(sim_frames(args.sim, "title", 60)[40:])
    for code, word, virtual_key in (("ArrowUp", "UP", 0x26), ("ArrowDown", "DOWN", 0x28)):
        held = first_updates(sim_frames(args.sim, "game", 60, keys=f"1 {word}\n"))
        page.eval(f"localStorage.removeItem('{RECORD_KEY}')")  # the title without a record
        load(page, url)  # the first game of a page, whose trees are the runner's first game's
        wait_for("the title", lambda: page.canvas_digest() in title_frames, timeout=10)
        page.call("Input.dispatchKeyEvent", type="keyDown", code=code, key=code, windowsVirtualKeyCode=virtual_key)
        shown = set()
        end = time.monotonic() + 1.5
        while time.monotonic() < end:
            update = held.get(page.canvas_digest())
            if update is not None:
                shown.add(update)
            time.sleep(0.02)
        page.call("Input.dispatchKeyEvent", type="keyUp", code=code, key=code, windowsVirtualKeyCode=virtual_key)
        steered = [u for u in shown if next(d for d, n in held.items() if n == u) not in game_frames]
        if not steered:
            raise Failure(f"{code} held showed updates {sorted(shown)}, none of them steered")
        print(f"web check: {code} held starts a game and steers it, the canvas matched the runner's "
              f"updates {min(shown)}..{max(shown)} with {word} held")
    page.eval(f"localStorage.removeItem('{RECORD_KEY}')")


def sim_shot(sim, keys, update):
    """The digest of the frame the runner draws after `update` with the key script `keys`, in a
    data folder of its own (the title then has its menu)."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "keys"), "w") as f:
            f.write(keys)
        done = subprocess.run([os.path.abspath(sim), "--data-dir", ".", "--keys", "keys", "--updates", str(update),
                               "--shot", f"{update}:shot.bmp"], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise Failure(f"kippeldash-sim: {done.stderr.strip()}")
        with open(os.path.join(work, "shot.bmp"), "rb") as f:
            return digest(bmp_to_rgb(f.read()))


def check_menu(args, page, url):
    """The game's menu on the page: Escape on the title opens it, frame for frame as the runner
    draws it, and Escape gives the title back; a tap on the page's Menu button opens it too, a
    tap on a line chooses it, and a change made there is in the stored settings.cfg after a
    reload."""
    # The menu opened over each of the caption's 25 steps: the title stands behind it as it was.
    menu_frames = {sim_shot(args.sim, f"{n} ESCAPE\n", n + 2) for n in range(30, 56)}
    title_frames = set(sim_frames(args.sim, "title", 60)[40:])
    load(page, url)
    page.eval(f"localStorage.removeItem('{RECORD_KEY}')")  # the runner's title has no record
    load(page, url)
    wait_for("the title", lambda: page.canvas_digest() in title_frames, timeout=10)
    page.key("Escape", "Escape", 0x1B)
    wait_for("the menu after Escape", lambda: page.canvas_digest() in menu_frames, timeout=5)
    page.key("Escape", "Escape", 0x1B)
    wait_for("the title after a second Escape", lambda: page.canvas_digest() in title_frames, timeout=5)
    print("web check: Escape on the title opens the menu as the runner draws it, Escape gives the title back")

    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
    x, y = page.eval("(() => { const r = document.getElementById('menu').getBoundingClientRect();"
                     " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.touch("touchStart", x, y)
    page.touch("touchEnd")
    wait_for("the menu after a tap on Menu", lambda: page.canvas_digest() in menu_frames, timeout=5)
    # Options is the third of the box's seven lines (y 166 on, 22 apart): a tap there, then a
    # tap on the volume, the first option, steps it up from 80 to 90.
    x, y = page.canvas_point(0.5, (166 + 11 + 2 * 22) / HEIGHT)
    page.touch("touchStart", x, y)
    page.touch("touchEnd")
    time.sleep(0.3)
    x, y = page.canvas_point(0.25, (52 + 10) / HEIGHT)
    page.touch("touchStart", x, y)
    page.touch("touchEnd")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)

    def stored():
        return bytes.fromhex(page.eval("localStorage.getItem('settings.cfg')") or "").decode()
    wait_for("volume=90 in the stored settings.cfg", lambda: "volume=90\n" in stored(), timeout=5)
    load(page, url)
    if "volume=90\n" not in stored() or page.eval("document.getElementById('volume').value") != "90":
        raise Failure(f"after a reload settings.cfg in localStorage holds {stored()!r}")
    print("web check: a tap on Menu opens it, taps choose Options and step the volume: volume=90 is in the "
          "stored settings.cfg after a reload, and the panel shows it")
    page.eval("localStorage.removeItem('settings.cfg')")


def play_daily(page, frames, wait=3.0):
    """The menu's Daily run started on the page just loaded: the updates of `frames` ({digest:
    update}) its canvas showed, up to five, within `wait` seconds of the choice."""
    time.sleep(0.5)
    page.key("Escape", "Escape", 0x1B)
    for _ in range(3):  # Play, Runs, Options, then Daily run
        time.sleep(0.15)
        page.key("ArrowDown", "ArrowDown", 0x28)
    time.sleep(0.15)
    page.key("Enter", "Enter", 0x0D)
    shown = set()
    end = time.monotonic() + wait
    while time.monotonic() < end and len(shown) < 5:
        update = frames.get(page.canvas_digest())
        if update is not None:
            shown.add(update)
        time.sleep(0.02)
    return shown


def check_daily(args, page, url):
    """The menu's Daily run on the page is today's course (UTC): its frames are the runner's
    daily game of the same day, frame for frame, DAILY mark and all, whenever it is started."""
    today = time.strftime("%Y-%m-%d", time.gmtime())
    daily = first_updates(sim_frames(args.sim, "game", 60, extra=("--daily", today)))
    ordinary = set(sim_frames(args.sim, "game", 60))
    load(page, url)
    shown = play_daily(page, daily)
    if len(shown) < 5:
        raise Failure(f"the page's daily run showed {len(shown)} of the runner's --daily {today} frames")
    if any(d in ordinary for d in daily):
        raise Failure("the runner's daily frames are its ordinary game's: the check shows nothing")
    if time.strftime("%Y-%m-%d", time.gmtime()) != today:
        raise Failure("midnight UTC passed during the check: run it again")
    print(f"web check: the menu's Daily run is {today}'s course, the canvas matched the runner's --daily "
          f"updates {sorted(shown)[:5]}")


def check_panel(page, url):
    """The panel's choices are kept in localStorage, one beside the other: mute, then the
    speed, which is played: at 50 % the frame rate reads 15."""
    load(page, url)
    change_and_reload(page, "document.getElementById('mute').checked = true;"
                      "document.getElementById('mute').dispatchEvent(new Event('change', {bubbles: true}))",
                      "the page started again after mute")
    if not page.eval("document.getElementById('mute').checked"):
        raise Failure("the page started again after mute with mute unchecked")
    change_and_reload(page, "document.getElementById('speed').value = '50';"
                      "document.getElementById('speed').dispatchEvent(new Event('change', {bubbles: true}))",
                      "the page started again after the speed")
    speed = page.eval("document.getElementById('speed').value")
    if speed != "50":
        raise Failure(f"the page started again at speed {speed!r}, not 50")
    stored = bytes.fromhex(page.eval("localStorage.getItem('settings.cfg')") or "").decode()
    if "speed=50\n" not in stored or "mute=1\n" not in stored:
        raise Failure(f"settings.cfg in localStorage holds {stored!r}")
    page.key("F1", "F1", 0x70)
    time.sleep(2.5)  # the first readout counts a partial second
    # A window closes on the first frame past its second, so a steady 15 reads 15 or 16; one
    # second on a busy machine can read less, so up to six readings.
    for _ in range(6):
        if page.title().startswith((TITLE + " FPS : 15 ", TITLE + " FPS : 16 ")):
            break
        time.sleep(1.5)
    else:
        raise Failure(f"at 50 % the page's title reads {page.title()!r}")
    print(f"web check: the panel keeps mute=1 and speed=50 in localStorage, and the title reads {page.title()!r}")


def replay_frames(sim, replay, updates):
    """The digests of the frames the runner draws watching the replay file, update by update."""
    with tempfile.TemporaryDirectory() as work:
        shots = [a for n in range(1, updates + 1) for a in ("--shot", f"{n}:{n}.bmp")]
        done = subprocess.run([os.path.abspath(sim), "--replay", replay, *shots], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise Failure(f"kippeldash-sim --replay: {done.stderr.strip()}")
        frames = set()
        for n in range(1, updates + 1):
            with open(os.path.join(work, f"{n}.bmp"), "rb") as f:
                frames.add(digest(bmp_to_rgb(f.read())))
        return frames


def check_replays(args, page):
    """The games played above are kept in localStorage as replays, the record's run with a link
    to save it; a replay dropped onto the page gives the runner's verdict and plays as the
    runner plays it."""
    names = page.eval("Object.keys(localStorage)")
    kept = [n for n in names if n.startswith("replays/") and n.endswith(".kdreplay")]
    if not kept or "best-run.kdreplay" not in names:
        raise Failure(f"localStorage holds {sorted(names)}: no replays/ or no best-run.kdreplay")
    if page.eval("document.getElementById('best_run').hidden"):
        raise Failure("the record's run is stored but the page offers no link to save it")
    print(f"web check: {len(kept)} replays kept in localStorage, and a link to save the record's run")
    # The page's own record run, verified by the runner.
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "best-run.kdreplay")
        with open(made, "wb") as f:
            f.write(bytes.fromhex(page.eval("localStorage.getItem('best-run.kdreplay')")))
        said = subprocess.run([os.path.abspath(args.sim), "--verify", made], stdout=subprocess.PIPE,
                              text=True).stdout.strip()
    if not said.startswith("verified: score "):
        raise Failure(f"the runner says of the page's best-run.kdreplay: {said!r}")
    print(f"web check: the page's record run verifies in the runner: {said!r}")

    replay = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "golden",
                          "level_up.1.kdreplay")
    want = subprocess.run([os.path.abspath(args.sim), "--verify", replay], stdout=subprocess.PIPE,
                          text=True).stdout.strip()
    updates = int(want.split(" in ")[1].split()[0])
    frames = replay_frames(args.sim, replay, updates)
    with open(replay, "rb") as f:
        data = list(f.read())
    page.eval("(() => { const dt = new DataTransfer();"
              f" dt.items.add(new File([new Uint8Array({data})], 'run.kdreplay'));"
              " window.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, cancelable: true})); })()")

    def said():
        try:
            return page.eval("document.getElementById('replay_said').textContent") == want
        except Failure:  # between two pages
            return False
    wait_for(f"the dropped replay's verdict, {want!r}", said, timeout=15)
    wait_for("the dropped replay on the canvas", lambda: page.canvas_digest() in frames, timeout=10)
    seen = 0
    for _ in range(20):
        if page.canvas_digest() in frames:
            seen += 1
        time.sleep(0.05)
    if seen < 15:
        raise Failure(f"watching the dropped replay: {seen} of 20 frames are the runner's")
    print(f"web check: a dropped replay says {want!r}, as the runner does, and plays as the runner plays it")


def cache_names(page):
    result = page.call("Runtime.evaluate", awaitPromise=True, returnByValue=True,
                       expression="caches.keys()")
    return sorted(result["result"].get("value") or [])


def worker_cache(folder):
    """The cache name the build's sw.js keeps the page's files under."""
    with open(os.path.join(folder, "sw.js")) as f:
        for line in f:
            if line.startswith("const CACHE = '"):
                return line.split("'")[1]
    raise Failure(f"{folder}/sw.js names no cache")


def check_offline(args, page, url, server):
    """Installable; with the network gone a reload plays the title (with the record kept in
    the page's storage) and a game; a new build served is what the next visit runs, and its
    cache replaces the old one."""
    page.eval("localStorage.clear(); localStorage.setItem('hiscore.cfg', '09000000')")
    title_frames = set(sim_frames(args.sim, "title", 60, record=bytes.fromhex("09000000"))[40:])
    game_frames = first_updates(sim_frames(args.sim, "game"))
    load(page, url)
    wait_for("the service worker in control of the page",
             lambda: page.eval("!!navigator.serviceWorker.controller"), timeout=20)
    errors = page.call("Page.getInstallabilityErrors")["installabilityErrors"]
    if errors:
        raise Failure(f"the page cannot be installed: {errors}")
    manifest = page.call("Page.getAppManifest")
    if manifest.get("errors"):
        raise Failure(f"the manifest: {manifest['errors']}")
    first = worker_cache(args.page)
    wait_for(f"the cache {first}", lambda: cache_names(page) == [first], timeout=20)
    print(f"web check: installable (no installability error), its files cached as {first}")

    def offline(cut):
        server.online = not cut
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", offline=cut, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)

    offline(True)
    try:
        load(page, url)
        wait_for("the title offline, with the record", lambda: page.canvas_digest() in title_frames, timeout=10)
        page.key("Space", " ", 0x20)
        wait_for("a game offline", lambda: page.canvas_digest() in game_frames, timeout=10)
    finally:
        offline(False)
    print("web check: offline, a reload plays the title with the record kept, and a game")

    # The next build: another page (one line more), its worker made by the build's own script.
    with tempfile.TemporaryDirectory() as newer:
        names = ("index.html", "kippeldash.js", "kippeldash.wasm", "manifest.webmanifest", "icon-192.png", "icon-512.png")
        for name in names:
            shutil.copy(os.path.join(args.page, name), newer)
        with open(os.path.join(newer, "index.html"), "r+") as f:
            text = f.read().replace("</body>", "<!-- the next build -->\n</body>")
            f.seek(0)
            f.write(text)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "page.cmake")
        version = first.split("-")[1]
        subprocess.run(["cmake", "-DMODE=worker", f"-DDIR={newer}", f"-DVERSION={version}", "-P", script],
                       check=True, stdout=subprocess.DEVNULL)
        second = worker_cache(newer)
        if second == first:
            raise Failure(f"a changed page keeps the cache name {first}")
        server.folder = newer
        newest = "document.documentElement.outerHTML.includes('the next build')"
        load(page, url)
        wait_for("the new build on the next visit", lambda: page.eval(newest), timeout=10)
        wait_for(f"the cache {second} alone", lambda: cache_names(page) == [second], timeout=20)
        offline(True)
        try:
            load(page, url)
            wait_for("the new build offline", lambda: page.eval(newest), timeout=10)
        finally:
            offline(False)
        server.folder = os.path.abspath(args.page)
    print(f"web check: the next visit after a new build runs it, offline too; its cache {second} "
          f"replaced {first}")


def check_web_zip(args):
    """The zip for game sites: index.html at its root, the page's files as built, within the
    limits the sites set (under 1,000 files, no path over 240 characters)."""
    found = glob.glob(os.path.join(args.page, "kippeldash-*-web.zip"))
    if len(found) != 1:
        raise Failure(f"no one web zip in {args.page}: {found}")
    with zipfile.ZipFile(found[0]) as z:
        names = z.namelist()
        unlike = [n for n in names if len(n) > 240 or not os.path.isfile(os.path.join(args.page, n))
                  or open(os.path.join(args.page, n), "rb").read() != z.read(n)]
    wanted = {"index.html", "kippeldash.js", "kippeldash.wasm", "sw.js", "manifest.webmanifest",
              "icon-192.png", "icon-512.png"}
    if not wanted <= set(names) or len(names) >= 1000 or unlike:
        raise Failure(f"{os.path.basename(found[0])} holds {sorted(names)}; long or unlike the page: {unlike}")
    print(f"web check: {os.path.basename(found[0])}: {len(names)} files, index.html at the root, "
          f"the longest path {max(map(len, names))} characters, each file the page's own", flush=True)


counts = {"passed": 0, "failed": 0}


def fail(what):
    print(f"FAIL: {what}", flush=True)
    counts["failed"] += 1


def step(page, name, run):
    """One part of the check: PASS or FAIL, counted; what it gives back, None when it failed."""
    try:
        result = run()
    except (Failure, subprocess.CalledProcessError, websocket.WebSocketException) as e:
        fail(f"{name}: {e}")
        for line in page.console[-20:]:
            print(f"web check: the page said: {line}", flush=True)
        return None
    print(f"PASS: {name}", flush=True)
    counts["passed"] += 1
    return True if result is None else result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder with index.html")
    parser.add_argument("--sim", required=True, help="kippeldash-sim")
    parser.add_argument("--screenshot", help="a PNG of the page on the title, with the record")
    parser.add_argument("--measure", action="store_true", help="print the time and CPU figures")
    parser.add_argument("--server", help="kippeldash-server: the page served by it posts to it")
    args = parser.parse_args()

    server = serve(os.path.abspath(args.page))
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    profile = tempfile.mkdtemp(prefix="kd-chromium-")
    browser = None
    try:
        browser, debug_port = start_chromium(profile)
        page = Page(page_socket(debug_port))
        page.call("Page.enable")
        # A page of 1000 x 880 holds the game at twice its size with the line of keys and the panel.
        page.call("Emulation.setDeviceMetricsOverride", width=1000, height=880, deviceScaleFactor=1,
                  mobile=False)
        page.call("Runtime.enable")
        # Each part is counted, and after a failed one the rest still run, each from a page
        # loaded afresh; the touch and the replays need the game's frames and the games the
        # first part played.
        game_frames = step(page, "the title, a game, the record, the keys", lambda: check(args, page, url, profile))
        if game_frames:
            step(page, "touch", lambda: check_touch(args, page, url, game_frames))
        else:
            fail("touch: not run, the first part gave no game frames")
        if game_frames:
            step(page, "the arrows", lambda: check_arrows(args, page, url, game_frames))
        else:
            fail("the arrows: not run, the first part gave no game frames")
        step(page, "the menu", lambda: check_menu(args, page, url))
        step(page, "the daily run", lambda: check_daily(args, page, url))
        step(page, "the panel", lambda: check_panel(page, url))
        step(page, "replays", lambda: check_replays(args, page))
        step(page, "a corrupt settings.cfg kept aside", lambda: check_settings_aside(page, url))
        step(page, "installable, and offline", lambda: check_offline(args, page, url, server))
        step(page, "the zip for game sites", lambda: check_web_zip(args))
        if args.server:
            step(page, "the page on its board", lambda: check_board(args, page))
    except (Failure, subprocess.CalledProcessError, OSError, websocket.WebSocketException) as e:
        fail(f"the browser: {e}")
    finally:
        print(f"web check: {counts['passed']} passed, {counts['failed']} failed", flush=True)
        if browser is not None:
            os.killpg(browser.pid, signal.SIGTERM)  # its own group: the wrapper and its children
            try:
                browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(browser.pid, signal.SIGKILL)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
