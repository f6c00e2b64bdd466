#!/usr/bin/env bash
# Redraws the screenshots in docs/ with the headless runner, from the golden key scripts:
#   tools/screenshots.sh [path/to/kippeldash-sim]
# Needs ImageMagick's convert to pack the PNGs (the pixels stay as the game drew them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=$(realpath "${1:-$root/build/runner/kippeldash-sim}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The title with a high score of 4321 on the board, the caption shown.
printf '\xe1\x10\x00\x00' > hiscore.cfg
"$sim" --updates 30 --shot 30:title.png
# Play: the level-up banner of the steered run, then its trees with the hit boxes (W).
rm -f hiscore.cfg
"$sim" --start game --keys "$root/tests/golden/level_up.keys" --updates 302 --shot 302:play.png
{ printf '1 W\n2\n'; grep -v '^#' "$root/tests/golden/level_up.keys"; } > boxes.keys
"$sim" --start game --keys boxes.keys --updates 150 --shot 150:hitboxes.png
# The ouch picture of the first game of a run with no key held.
rm -f hiscore.cfg
"$sim" --start game --updates 80 --shot 80:ouch.png

# The menu over the title, each of its screens, with the golden runs kept under names of a
# fixed date (the shelf names them by the clock).
rm -f hiscore.cfg
mkdir -p menu/replays
printf '\x5a\x00\x00\x00' > menu/hiscore.cfg
keep() { cp "$root/tests/golden/$1.kdreplay" "menu/replays/$2.kdreplay"; }
keep title_then_game.1 20261218-192251-score-00000003-record
keep two_games.1 20261218-192740-score-00000009-record
keep two_games.2 20261218-192801-score-00000006
keep practice.1 20261219-081502-score-00000069
keep level_up.1 20261219-082230-score-00000090-record
# key N KEY: KEY pressed at update N, let go at N + 1.
key() { printf '%d %s\n%d\n' "$1" "$2" $(($1 + 1)); }
{ key 30 ESCAPE; } > menu_top.keys
"$sim" --data-dir menu --keys menu_top.keys --updates 34 --shot 34:menu_top.png
{ key 30 ESCAPE; key 32 DOWN; key 34 ENTER; key 36 DOWN; } > menu_runs.keys
"$sim" --data-dir menu --keys menu_runs.keys --updates 40 --shot 40:menu_runs.png
{ cat menu_runs.keys; key 38 RIGHT; } > menu_best.keys
"$sim" --data-dir menu --keys menu_best.keys --updates 42 --shot 42:menu_best.png
{ key 30 ESCAPE; key 32 DOWN; key 34 DOWN; key 36 ENTER; } > menu_options.keys
"$sim" --data-dir menu --keys menu_options.keys --updates 40 --shot 40:menu_options.png
{ cat menu_options.keys; n=38; for _ in $(seq 11); do key $n DOWN; n=$((n + 2)); done
  key 62 ENTER; key 64 P; } > menu_refused.keys
"$sim" --data-dir menu --keys menu_refused.keys --updates 68 --shot 68:menu_refused.png
{ key 30 ESCAPE; key 32 UP; key 34 UP; key 36 ENTER; } > menu_keys.keys
"$sim" --data-dir menu --keys menu_keys.keys --updates 40 --shot 40:menu_keys.png
{ cat menu_runs.keys; key 38 ENTER; } > menu_watch.keys
"$sim" --data-dir menu --keys menu_watch.keys --updates 140 --shot 140:menu_watch.png

# The board's screens, from a board of our own on 127.0.0.1 holding three golden runs. The
# runner finds its network module beside it, as the game does.
server="$root/build/server/kippeldash-server"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --db sqlite:board.db --posts-per-minute 0 >server.log 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break; sleep 0.1; done
for run in "Ann level_up.1" "Cy two_games.1" "Dee title_then_game.1"; do
  set -- $run
  curl -sf --data-binary "@$root/tests/golden/$2.kdreplay" -H 'Content-Type: application/octet-stream' \
    "http://127.0.0.1:$port/api/v1/runs?name=$1" >/dev/null
done
cp "$sim" kippeldash-sim
cp "$(dirname "$(dirname "$sim")")/app/kippeldash-http.so" .
mkdir -p board
printf 'leaderboard=http://127.0.0.1:%d\nplayer_name=Kip\n' "$port" > board/settings.cfg
{ key 30 ESCAPE; key 32 UP; key 34 UP; key 36 ENTER; key 38 DOWN; key 40 DOWN; } > menu_board.keys
./kippeldash-sim --data-dir board --keys menu_board.keys --updates 44 --shot 44:menu_board.png
{ key 30 ESCAPE; key 32 UP; key 34 UP; key 36 ENTER; key 38 ENTER; key 40 BACKSPACE; key 42 UP; key 44 UP; } \
  > menu_name.keys
./kippeldash-sim --data-dir board --keys menu_name.keys --updates 48 --shot 48:menu_name.png
{ key 30 ESCAPE; key 32 DOWN; key 34 DOWN; key 36 ENTER; key 38 UP; key 40 UP; key 42 ENTER; } > menu_address.keys
mkdir -p address  # an address of no board: nothing is asked on this screen
printf 'leaderboard=https://board.example/kippel\n' > address/settings.cfg
./kippeldash-sim --data-dir address --keys menu_address.keys --updates 46 --shot 46:menu_address.png
kill $server_pid

# A daily run with the ghost of the day's best: a first game kept as 2027-01-05's best, then a
# second on the same course, steered otherwise. At 3x as the window shows it, each pixel thrice.
mkdir -p daily
"$sim" --start game --daily 2027-01-05 --data-dir daily --keys "$root/tests/golden/level_up.keys" --updates 400 >/dev/null
{ key 1 DOWN; key 30 UP; key 60 DOWN; } > daily.keys
"$sim" --start game --daily 2027-01-05 --data-dir daily --keys daily.keys --updates 50 --shot 48:daily_ghost.png
convert daily_ghost.png -filter point -resize 300% daily_ghost_3x.png

shots="title play hitboxes ouch daily_ghost daily_ghost_3x menu_top menu_runs menu_best menu_options menu_refused menu_keys menu_watch menu_board menu_name menu_address"
for shot in $shots; do
  convert "$shot.png" -strip -define png:compression-level=9 -define png:exclude-chunks=date,time "$root/docs/$shot.png"
done
echo "docs/{${shots// /,}}.png redrawn"
