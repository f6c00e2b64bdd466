#!/usr/bin/python3
"""Start-up figures of a program showing a window centred on the X display in $DISPLAY:
the time from its start until a frame shows at the screen's centre, then its resident
memory 2 s after that. Prints "first_frame_ms=N rss_kb=N" and ends the program.
  start_figures.py COMMAND [ARG...]"""
import os
import signal
import subprocess
import sys
import time

from Xlib import X, display

screen = display.Display().screen()
root = screen.root
cx, cy = screen.width_in_pixels // 2, screen.height_in_pixels // 2


def lit():
    # The display starts black: the first frame is the first light at the centre.
    image = root.get_image(cx - 4, cy - 4, 8, 8, X.ZPixmap, 0xFFFFFFFF)
    return any(image.data)


start = time.monotonic()
proc = subprocess.Popen(sys.argv[1:], stderr=subprocess.DEVNULL)
first = None
while time.monotonic() - start < 10 and proc.poll() is None:
    if lit():
        first = time.monotonic()
        break
    time.sleep(0.001)
rss = 0
if first is not None:
    time.sleep(2)
    with open(f"/proc/{proc.pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
proc.send_signal(signal.SIGTERM)
try:
    proc.wait(5)
except subprocess.TimeoutExpired:
    proc.kill()
if first is None:
    print("first_frame_ms=none rss_kb=none")
    sys.exit(1)
print(f"first_frame_ms={(first - start) * 1000:.0f} rss_kb={rss}")
