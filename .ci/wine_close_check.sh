#!/usr/bin/env bash
# The Windows game's close under Wine: a window manager's close (WM_DELETE_WINDOW, the message
# its close button sends to the window) ends the game with status 0 within half a second, every
# time. Twenty closes from the title 2 s after the window shows, ten on a bare display and ten
# with openbox managing the window; and on each display one close in play, one paused and one
# while watching a replay. A close that ends the game later than that fails (Wine's 2 s wait
# for a window manager among them). One still unanswered after 3 s is sent again, twice at
# most: Wine now and then never hands a close to the program (docs/wine-close.md). Up to 6 of
# the 26 may need that, the close that ends the game again within half a second; more, or a
# game that outlives three closes, fail.
#   .ci/wine_close_check.sh EXE
# Runs in $WINEPREFIX when it is set and made (the Wine check's), else in a prefix of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/.ci/lib.sh"
check_begin "Wine close check"
source "$root/.ci/screen.sh"
source "$root/.ci/wine_session.sh"
exe=$(realpath "$1") || give_up "no game at ${1:-}"
limit_ms=500

wine_session kd_wine_close
cp "$root/tests/golden/level_up.1.kdreplay" "$tmp/watch.kdreplay"

# close_once WHERE DISPLAY-KIND [GAME-OPTIONS...]: starts the game in a data directory of its
# own, waits 2 s after its window shows, brings it to WHERE (title, play, paused, watching),
# closes it and times the exit.
closes_ok=0
lost_closes=0
close_once() {
  local where=$1 closer=$2 run
  shift 2
  run=$(mktemp -d "$tmp/run.XXXXXX")
  (cd "$run" && exec wine "$exe" --data-dir . "$@") >"$run/game.log" 2>&1 &
  game_pid=$!
  if ! find_window 60; then
    fail "$where ($closer): no window appeared ($(tail -n 3 "$run/game.log"))"
    kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; game_pid=""
    return
  fi
  sleep 2
  case "$where" in
    play | paused)
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool keydown space; sleep 0.3; xdotool keyup space; sleep 0.5
      if [[ "$where" == paused ]]; then xdotool keydown p; sleep 0.2; xdotool keyup p; sleep 0.3; fi ;;
  esac
  # send_close: the close, then the time to the game's end in ms (empty: still running after
  # 3 s, which also catches a close that takes Wine's 2 s wait for a window manager).
  local ms="" status=0 lost=""
  send_close() {
    local start=$EPOCHREALTIME _
    /usr/bin/python3 "$root/tools/window/wm_delete.py" "$window" || fail "$where ($closer): the close could not be sent"
    for _ in $(seq 150); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.02; done
    kill -0 "$game_pid" 2>/dev/null && ms="" || ms=$(( (${EPOCHREALTIME/./} - ${start/./}) / 1000 ))
  }
  send_close
  # Wine now and then never hands a close to the program (docs/wine-close.md): it is sent
  # again, twice at most, and counted.
  local tries=1
  while [[ -z "$ms" && "$tries" -lt 3 ]]; do lost=yes; tries=$((tries + 1)); send_close; done
  if [[ -z "$ms" ]]; then
    fail "$where ($closer): the game still ran 3 s after each of three closes"
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  else
    wait "$game_pid" || status=$?
    if [[ "$status" == 0 && "$ms" -le "$limit_ms" ]]; then
      if [[ -n "$lost" ]]; then
        lost_closes=$((lost_closes + 1))
        echo "  $where ($closer): $((tries - 1)) close(s) never reached the game; close $tries: status 0 after $ms ms"
      else
        closes_ok=$((closes_ok + 1))
        echo "  $where ($closer): status 0 after $ms ms"
      fi
    else
      fail "$where ($closer): status $status after $ms ms"
    fi
  fi
  game_pid=""
  # The X server drops the window a moment after the program: the next search must not find it.
  for _ in $(seq 50); do xwininfo -id "$window" >/dev/null 2>&1 || break; sleep 0.1; done
}

round() {  # round DISPLAY-KIND WHAT: ten from the title, then in play, paused and watching
  local i
  closes_ok=0
  for i in $(seq 10); do close_once title "$1"; done
  [[ "$closes_ok" == 10 ]] && pass "$2: 10 closes from the title, each ended with 0 within $limit_ms ms"
  [[ "$closes_ok" != 10 ]] && echo "  $2: $closes_ok of 10 closes from the title ended the game at the first close"
  closes_ok=0
  close_once play "$1"
  close_once paused "$1"
  close_once watching "$1" --replay "$tmp/watch.kdreplay"
  [[ "$closes_ok" == 3 ]] && pass "$2: closes in play, paused and watching a replay, each within $limit_ms ms"
  return 0
}

round bare "no window manager"
openbox >"$tmp/openbox.log" 2>&1 &
wm_pid=$!
wm_wait_ready
round wm "openbox"
# One in a hundred to one in twenty is Wine's, as busy as the machine is; a quarter is the game's.
if [[ "$lost_closes" -le 6 ]]; then pass "closes Wine never handed over: $lost_closes of 26 (6 allowed)"
else fail "closes that never reached the game: $lost_closes of 26"; fi

check_end
