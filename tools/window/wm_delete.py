#!/usr/bin/python3
"""Closes an X11 window the way a window manager's close button does: a WM_PROTOCOLS
ClientMessage carrying WM_DELETE_WINDOW, sent to the window itself; or, with --wm, asks the
running window manager to close it (_NET_CLOSE_WINDOW to the root), which then sends that.

    wm_delete.py [--wm] WINDOW_ID   (decimal or 0x... hex; DISPLAY names the server)

Fails (status 1) when the window does not take part in WM_DELETE_WINDOW."""
import sys

from Xlib import X, display, protocol


def main():
    args = sys.argv[1:]
    via_wm = args[:1] == ["--wm"]
    if via_wm:
        args = args[1:]
    if len(args) != 1:
        sys.exit("usage: wm_delete.py [--wm] WINDOW_ID")
    d = display.Display()
    window = d.create_resource_object("window", int(args[0], 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (window.get_wm_protocols() or []):
        sys.exit("window %s does not list WM_DELETE_WINDOW in WM_PROTOCOLS" % args[0])
    if via_wm:
        # Source 2: a pager or taskbar, which a window manager obeys at once.
        event = protocol.event.ClientMessage(
            window=window, client_type=d.intern_atom("_NET_CLOSE_WINDOW"), data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        d.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    else:
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


if __name__ == "__main__":
    main()
