# Sourced by the checks that look at the game's window on a virtual display.

# find_window SECONDS: polls for the visible window "Kippel Dash!!" while $game_pid runs;
# sets window and its client area x y w h. Fails when none appeared in time.
find_window() {
  window=""
  for _ in $(seq $(($1 * 10))); do
    window=$(xdotool search --onlyvisible --name '^Kippel Dash!!$' 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$window" ]] || return 1
  # Without a window manager the X window is exactly the client area.
  read -r x y w h < <(xwininfo -id "$window" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
}

capture() { import -window root -crop "${w}x${h}+${x}+${y}" +repage "$1"; }
# compare exits 1 when the pictures differ; the count on its stderr is what matters.
differing() { { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true; } | awk '{printf "%d", $1}'; }

# match_title ON OFF SHOT: captures the window into SHOT until it is either picture of the
# settled title (the caption blinks), five tries; sets on and off (pixels that differ) and
# matched (the try that matched, empty for none).
match_title() {
  matched=""
  for attempt in 1 2 3 4 5; do
    capture "$3"
    on=$(differing "$3" "$1")
    off=$(differing "$3" "$2")
    if [[ "$on" == 0 || "$off" == 0 ]]; then matched=$attempt; return; fi
    sleep 0.3
  done
}
