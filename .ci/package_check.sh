#!/usr/bin/env bash
# The Debian package as a player gets it: built from the tree with Debian's tools, checked
# by lintian, installed, its desktop files validated, and the installed game run from / on a
# virtual display with a fresh HOME: a game that sets a record leaves it in
# $XDG_DATA_HOME/kippeldash/hiscore.cfg, and the next start shows it on the title; a replay
# is a file type of its own that opens the game, watching it.
#   .ci/package_check.sh [SIM]   (SIM defaults to build/runner/kippeldash-sim)
# Then the server's package from the same build: lintian silent, installed, its user made,
# its unit verified by systemd-analyze, the installed server run as that user.
# The package build runs the suites but no check that opens a window. A package this check
# installed is removed again at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/.ci/screen.sh"
source "$root/.ci/lib.sh"
check_begin "package check"
sim=$(realpath "${1:-$root/build/runner/kippeldash-sim}")
version=$(sed -n 's/^project(KippelDash VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
app_id=io.github.kippeldash.KippelDash

[[ -x "$sim" ]] || give_up "no headless runner at $sim"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

"$root/tools/install-deps.sh" --package

tmp=$(mktemp -d /tmp/kd_package.XXXXXX)
xvfb_pid=""
game_pid=""
installed_here=""
server_installed_here=""
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && "${sudo[@]}" kill "$server_pid" 2>/dev/null || true
  [[ -n "$server_installed_here" ]] && "${sudo[@]}" dpkg --purge kippeldash-server >/dev/null 2>&1 || true
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  xvfb_stop
  [[ -n "$installed_here" ]] && "${sudo[@]}" dpkg -r kippeldash >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
on_exit cleanup

# The build: from a copy of the tree, so that its results land in $tmp, not beside the tree.
mkdir "$tmp/src"
# The other checks make their build folders beside the tree meanwhile: tar's status 1 (a
# folder changed as it was read, here the top one) is no failure, its 2 is.
{ tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./debian/kippeldash \
    --exclude=./debian/kippeldash-server --exclude=./debian/.debhelper --warning=no-file-changed -cf - . ||
    [[ $? -eq 1 ]]; } | tar -x -C "$tmp/src"
echo "building the package (log: $tmp/build.log)"
if ! (cd "$tmp/src" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$tmp/build.log" 2>&1; then
  tail -n 30 "$tmp/build.log"
  give_up "dpkg-buildpackage failed"
fi
deb=$tmp/kippeldash_${version}_amd64.deb
[[ -f "$deb" ]] || give_up "no $(basename "$deb") was made: $(ls "$tmp")"
pass "dpkg-buildpackage made $(basename "$deb")"

lintian --info "$tmp/kippeldash_${version}_amd64.changes" >"$tmp/lintian.txt" 2>&1 || true
sed 's/^/  lintian: /' "$tmp/lintian.txt"
# Silent: no error and no warning.
tags=$(grep -cE '^[EW]: ' "$tmp/lintian.txt" || true)
if [[ "$tags" != 0 ]]; then fail "lintian: $tags errors and warnings"
else pass "lintian: no error, no warning"; fi

# Another install on the machine (a check beside this one) holds the lock a while: wait for it.
dpkg-query -W -f='${Status}' kippeldash 2>/dev/null | grep -q "install ok installed" || installed_here=yes
"${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 --reinstall "$deb" >"$tmp/install.log" 2>&1 ||
  give_up "the package does not install: $(tail -n 5 "$tmp/install.log")"
pass "the package installs"

# The installed files, each where a desktop looks for it.
desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
[[ -x /usr/games/kippeldash ]] && pass "/usr/games/kippeldash" || fail "no /usr/games/kippeldash"
if out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z "$out" ]]; then pass "desktop-file-validate $desktop"
else fail "desktop-file-validate $desktop: $out"; fi
# Pedantic, and nothing said but the hint about capitals in the ID (it names installed files).
out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) && status=0 || status=$?
said=$(grep -E '^[EWIP]: ' <<<"$out" | grep -v ': cid-contains-uppercase-letter ' || true)
if [[ "$status" == 0 && -z "$said" ]]; then pass "appstreamcli validate --pedantic --no-net $metainfo: nothing to say"
else fail "appstreamcli validate --pedantic $metainfo (status $status): $said"; fi
if out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man6/kippeldash.6.gz 2>&1 >/dev/null) && [[ -z "$out" ]]; then
  pass "man -l shows kippeldash(6) without a warning"
else
  fail "man -l kippeldash(6): $out"
fi
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  got=$(identify -format '%wx%h' "$icon" 2>/dev/null || echo missing)
  [[ "$got" == "${size}x${size}" ]] || fail "$icon: $got"
done
pass "the icons at 16 to 256 pixels are in the hicolor theme"

# The player's machine: a fresh home, the game started from /.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME"
record=$XDG_DATA_HOME/kippeldash/hiscore.cfg
if [[ "$(cd / && /usr/games/kippeldash --version)" == "Kippel Dash!! $version" ]]; then pass "--version: $version"
else fail "--version says: $(cd / && /usr/games/kippeldash --version 2>&1)"; fi
# Read whole before it is searched: the help is over 4 KB, written in two parts, and a grep -q
# that has found its line and gone breaks the second part's pipe (status 141 under pipefail).
help=$(cd / && /usr/games/kippeldash --help)
if grep -qxF "The record on this machine: $record" <<<"$help"; then
  pass "--help names the record's path $record"
else
  fail "--help does not name $record"
fi
status=0
(cd / && /usr/games/kippeldash --bogus) >"$tmp/bogus.out" 2>"$tmp/bogus.err" || status=$?
if [[ "$status" == 2 && ! -s "$tmp/bogus.out" && $(wc -l <"$tmp/bogus.err") == 1 ]]; then
  pass "--bogus: status 2 and one line: $(cat "$tmp/bogus.err")"
else
  fail "--bogus: status $status, stderr: $(cat "$tmp/bogus.err")"
fi
# The installed game finds its network module: asked for a board that is not there, it says
# it cannot connect, not that it has no network library.
said=$(cd / && /usr/games/kippeldash --top --leaderboard http://127.0.0.1:1 2>&1 || true)
if [[ "$said" == *"cannot connect"* ]]; then
  pass "--top finds the installed network module: $said"
else
  fail "--top with the installed game: $said"
fi

xvfb_start "$tmp/x" >"$tmp/xvfb.why" || give_up "$(cat "$tmp/xvfb.why")"
export DISPLAY=$xvfb_display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || give_up "display $DISPLAY does not answer: $(cat "$tmp/x/xvfb.log")"

start_game() {
  (cd / && exec /usr/games/kippeldash "$@") >"$tmp/game.log" 2>&1 &
  game_pid=$!
  find_window 10 || give_up "no window \"Kippel Dash!!\" appeared ($(cat "$tmp/game.log"))"
}
stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  # The X server drops the window a moment after the program: the next search must not find it.
  for _ in $(seq 50); do xwininfo -id "$window" >/dev/null 2>&1 || break; sleep 0.1; done
}

# The first game: Space starts it, and with no steering it meets the first trees of every
# run, so it ends with the score the runner gives for the same keys.
mkdir "$tmp/sim"
printf '30 SPACE\n31\n' >"$tmp/keys.txt"
(cd "$tmp/sim" && "$sim" --keys "$tmp/keys.txt" >/dev/null) || give_up "kippeldash-sim could not play the game"
[[ -s "$tmp/sim/hiscore.cfg" ]] || give_up "kippeldash-sim's game set no record"
start_game
sleep 1.5
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown space; sleep 0.2; xdotool keyup space
for _ in $(seq 300); do [[ -s "$record" ]] && break; sleep 0.1; done
if [[ -s "$record" ]] && cmp -s "$record" "$tmp/sim/hiscore.cfg"; then
  pass "the game's record is in $record: $(od -An -tx1 "$record" | tr -s ' ')"
else
  fail "after the game $record holds '$(od -An -tx1 "$record" 2>/dev/null)', the runner's record is '$(od -An -tx1 "$tmp/sim/hiscore.cfg")'"
fi
[[ -e /hiscore.cfg || -e "$HOME/hiscore.cfg" ]] && fail "a record was written outside the data directory"
stop_game

# The next start shows it: its title, pixel for pixel, is the runner's title with that record
# (the caption blinks 18 updates on, 7 off, from update 25).
"$sim" --data-dir "$XDG_DATA_HOME/kippeldash" --updates 45 \
  --shot 30:"$tmp/caption_on.png" --shot 45:"$tmp/caption_off.png" >/dev/null ||
  give_up "kippeldash-sim could not draw the title"
"$sim" --data-dir "$tmp/empty" --updates 30 --shot 30:"$tmp/no_record.png" >/dev/null
start_game
sleep 4  # the logo has landed
match_title "$tmp/caption_on.png" "$tmp/caption_off.png" "$tmp/title.png"
zero=$(differing "$tmp/caption_on.png" "$tmp/no_record.png")
if [[ -n "$matched" && "$zero" -gt 0 ]]; then
  pass "the next start shows the record on the title (pixel for pixel the runner's; $zero pixels differ from a title without it)"
else
  kept=$(mktemp --suffix=.png /tmp/kd_package_title.XXXXXX)
  cp "$tmp/title.png" "$kept"
  fail "the title after the record differs from the runner's: $on pixels with the caption, $off without ($kept)"
fi
stop_game

# A replay is the game's file type, by its name or by its first bytes (KDRP), and the desktop
# opens it with the game.
cp "$root/tests/golden/level_up.1.kdreplay" "$tmp/watch.kdreplay"
cp "$tmp/watch.kdreplay" "$tmp/nameless"
for f in watch.kdreplay nameless; do
  got=$(xdg-mime query filetype "$tmp/$f" 2>&1 || true)
  if [[ "$got" == application/x-kippeldash-replay ]]; then pass "xdg-mime query filetype $f: $got"
  else fail "xdg-mime query filetype $f: $got"; fi
done
got=$(xdg-mime query default application/x-kippeldash-replay 2>&1 || true)
if [[ "$got" == "$app_id.desktop" ]]; then pass "replays open with $got"; else fail "replays open with: '$got'"; fi
# kippeldash FILE.kdreplay watches it: what the window shows is among the runner's frames of
# that replay (it lasts 16 s; five captures from the first seconds).
updates=$("$sim" --verify "$tmp/watch.kdreplay" | sed -n 's/.* in \([0-9]*\) updates/\1/p')
mkdir "$tmp/frames"
shots=()
for n in $(seq 1 "${updates:-1}"); do shots+=(--shot "$n:$tmp/frames/$n.png"); done
"$sim" --data-dir "$tmp/empty" --replay "$tmp/watch.kdreplay" "${shots[@]}" >/dev/null ||
  give_up "kippeldash-sim could not draw the replay"
identify -format '%#\n' "$tmp/frames"/*.png | sort -u >"$tmp/frames.sums"
start_game "$tmp/watch.kdreplay"
sleep 1
matched=0
for i in 1 2 3 4 5; do
  capture "$tmp/watched.png"
  grep -qxF "$(identify -format '%#' "$tmp/watched.png")" "$tmp/frames.sums" && matched=$((matched + 1))
  sleep 0.5
done
stop_game
if [[ "$matched" == 5 ]]; then pass "kippeldash FILE.kdreplay watches it: 5 captures, each one of the runner's frames of it"
else fail "kippeldash FILE.kdreplay: $matched of 5 captures are among the runner's frames of the replay"; fi

# The server's package, from the same build: lintian says nothing of it; installed, it has
# its system user, its unit passes systemd-analyze verify, and the installed server serves
# and is moderated as that user.
server_deb=$tmp/kippeldash-server_${version}_amd64.deb
if [[ -f "$server_deb" ]]; then
  pass "dpkg-buildpackage made $(basename "$server_deb")"
  lintian "$server_deb" 2>&1 | grep -v "^running with root privileges" >"$tmp/lintian-server.txt" || true
  if [[ ! -s "$tmp/lintian-server.txt" ]]; then pass "lintian: nothing to say of $(basename "$server_deb")"
  else fail "lintian on the server's package: $(cat "$tmp/lintian-server.txt")"; fi
  dpkg-query -W -f='${Status}' kippeldash-server 2>/dev/null | grep -q "install ok installed" || server_installed_here=yes
  if "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 --reinstall "$server_deb" >"$tmp/install-server.log" 2>&1; then
    pass "the server's package installs"
    unit=/lib/systemd/system/kippeldash-server.service  # debhelper's folder, /usr/lib/... on a merged /usr
    if out=$(systemd-analyze verify "$unit" 2>&1) && [[ -z "$out" ]]; then pass "systemd-analyze verify $unit"
    else fail "systemd-analyze verify $unit: $out"; fi
    if getent passwd kippeldash-server >/dev/null; then pass "the system user kippeldash-server: $(getent passwd kippeldash-server)"
    else fail "no system user kippeldash-server"; fi
    board=$(mktemp -d /tmp/kd_package_board.XXXXXX)
    "${sudo[@]}" chown kippeldash-server: "$board"
    as_server=("${sudo[@]}" runuser -u kippeldash-server --)
    [[ $(id -u) -eq 0 ]] || as_server=(sudo -u kippeldash-server)
    "${as_server[@]}" /usr/bin/kippeldash-server --listen 127.0.0.1:0 --db "sqlite:$board/leaderboard.db" >"$tmp/server.log" 2>&1 &
    server_pid=$!
    board_listening "$server_pid" "$tmp/server.log"
    port=$board_port
    health=$(curl -s --max-time 5 "http://127.0.0.1:$port/healthz" || true)
    listed=$("${as_server[@]}" /usr/bin/kippeldash-server admin --db "sqlite:$board/leaderboard.db" list 2>&1 | head -n 1)
    "${sudo[@]}" kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
    if [[ $health == '{"status":"ok"}' && $listed == *"id"*"name"*"score"* ]]; then
      pass "the installed server serves and is moderated as kippeldash-server"
    else
      fail "the installed server: health '$health', admin list '$listed', $(cat "$tmp/server.log")"
    fi
    "${sudo[@]}" rm -rf "$board"
  else
    fail "the server's package does not install: $(tail -n 5 "$tmp/install-server.log")"
  fi
else
  fail "no $(basename "$server_deb") was made: $(ls "$tmp")"
fi

check_end
