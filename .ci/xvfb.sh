# A virtual display for the checks; sourced, not run.
#   xvfb_start DIR [SCREEN]  starts Xvfb on a free display (its files in DIR) and waits until it
#                            accepts connections; sets xvfb_pid and xvfb_display (":N").
#                            Returns nonzero, with the reason on stdout, if it does not start.
#   xvfb_stop                ends the Xvfb started last, if it still runs, and waits for it.
xvfb_pid=""
xvfb_display=""

xvfb_start() {
    local dir=$1 screen=${2:-1024x768x24}
    mkdir -p "$dir"
    : >"$dir/xvfb.display"
    # Xvfb picks a free display itself and writes its number once it accepts connections.
    # -noreset: by default the server resets whenever its last client leaves (the game's own
    # first look at the screen, or a check's xdotool), and drops a connection that comes in
    # meanwhile; a desktop's server always has other clients.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/xvfb.display" \
        >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -s "$dir/xvfb.display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s "$dir/xvfb.display" ]]; then
        echo "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log")"
        xvfb_stop
        return 1
    fi
    xvfb_display=":$(head -n 1 "$dir/xvfb.display")"
}

xvfb_stop() {
    [[ -n "$xvfb_pid" ]] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# Waits until a window manager just started on the display maps new windows: its check
# property alone comes before it handles map requests, and a window shown in between is
# never mapped (SDL then waits for it for good).
wm_wait_ready() {
    local _ probe window=""
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xmessage -name kd_wm_probe -timeout 10 probe >/dev/null 2>&1 &
    probe=$!
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --classname kd_wm_probe 2>/dev/null | head -n 1 || true)
        [[ -n "$window" ]] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && break
        sleep 0.05
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    return 0
}
