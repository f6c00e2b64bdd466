#!/usr/bin/python3
"""The game where it runs on something else, CPU time per second of wall time over 10 s after
3 s on the title, for bench/runtime.sh:
  foreign_figures.py wine EXE   the Windows build under Wine on $DISPLAY, in a fresh prefix:
                                "exe_cpu_pct=N wine_cpu_pct=N" (the .exe; Wine's own processes)
  foreign_figures.py page DIR   the page built in DIR in headless Chromium, against two pages
                                written for the comparison (one that puts a 480 x 360 image on its
                                canvas every frame at 30 fps, one with only a 30 fps timer):
                                "page_cpu_pct=N put_cpu_pct=N idle_cpu_pct=N" (the renderers)"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

WARM_UP_S = 3
MEASURED_S = 10
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(wanted):
    """User plus system CPU of the processes for which wanted(cmdline, environ) holds."""
    total = 0.0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read()
            if not wanted(cmdline, environ):
                continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / TICK
        except OSError:
            continue
    return total


def measure(*wanted):
    time.sleep(WARM_UP_S)
    before = [cpu_seconds(w) for w in wanted]
    start = time.monotonic()
    time.sleep(MEASURED_S)
    after = [cpu_seconds(w) for w in wanted]
    wall = time.monotonic() - start
    return [100 * (a - b) / wall for a, b in zip(after, before)]


def wine(exe):
    work = tempfile.mkdtemp()
    prefix = os.path.join(work, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        subprocess.run(["wine", "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=True)
        game = subprocess.Popen(["wine", exe, "--data-dir", work], env=env, cwd=work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ours = f"WINEPREFIX={prefix}\0".encode()
        is_exe = lambda c, e: ours in e and b"kippeldash" in c and b".exe" in c
        exe_pct, all_pct = measure(is_exe, lambda c, e: ours in e)
        print(f"exe_cpu_pct={exe_pct:.2f} wine_cpu_pct={all_pct - exe_pct:.2f}")
        game.terminate()
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        shutil.rmtree(work, ignore_errors=True)


PUT_PAGE = """<!doctype html><canvas id=c width=480 height=360></canvas><script>
const g = document.getElementById('c').getContext('2d'), image = g.createImageData(480, 360);
let tick = 0;
function frame() {
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + tick) & 255; d[i + 1] = tick & 255; d[i + 2] = 64; d[i + 3] = 255; }
  g.putImageData(image, 0, 0);
  ++tick;
  setTimeout(frame, 1000 / 30);
}
frame();
</script>"""
IDLE_PAGE = """<!doctype html><canvas width=480 height=360></canvas><script>
function frame() { setTimeout(frame, 1000 / 30); }
frame();
</script>"""


def page(folder):
    work = tempfile.mkdtemp()
    pages = os.path.join(work, "pages")
    shutil.copytree(folder, pages, ignore=shutil.ignore_patterns("CMake*", "*.cmake", "Makefile"))
    with open(os.path.join(pages, "put.html"), "w") as f:
        f.write(PUT_PAGE)
    with open(os.path.join(pages, "idle.html"), "w") as f:
        f.write(IDLE_PAGE)

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pages))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    figures = []
    try:
        for name in ("index.html", "put.html", "idle.html"):
            profile = tempfile.mkdtemp(dir=work)
            args = ["/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    f"--user-data-dir={profile}", f"http://127.0.0.1:{server.server_port}/{name}"]
            if os.geteuid() == 0:
                args.insert(1, "--no-sandbox")
            env = dict(os.environ, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
            browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                       start_new_session=True)
            ours = f"--user-data-dir={profile}".encode()
            try:
                figures += measure(lambda c, e: b"--type=renderer" in c and ours in c)
            finally:
                os.killpg(browser.pid, 15)
                browser.wait(timeout=30)
        print("page_cpu_pct={:.2f} put_cpu_pct={:.2f} idle_cpu_pct={:.2f}".format(*figures))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("wine", "page"):
        sys.exit(__doc__)
    (wine if sys.argv[1] == "wine" else page)(os.path.abspath(sys.argv[2]))
