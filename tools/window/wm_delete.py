#!/usr/bin/python3
"""Closes an X11 window the way a window manager's close button does: a WM_PROTOCOLS
ClientMessage carrying WM_DELETE_WINDOW, sent to the window itself.

    wm_delete.py WINDOW_ID      (decimal or 0x... hex; DISPLAY names the server)

Fails (status 1) when the window does not take part in WM_DELETE_WINDOW."""
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: wm_delete.py WINDOW_ID")
    d = display.Display()
    window = d.create_resource_object("window", int(sys.argv[1], 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (window.get_wm_protocols() or []):
        sys.exit("window %s does not list WM_DELETE_WINDOW in WM_PROTOCOLS" % sys.argv[1])
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


if __name__ == "__main__":
    main()
