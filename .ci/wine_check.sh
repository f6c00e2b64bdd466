#!/usr/bin/env bash
# The native Windows build under Wine on a virtual display, checked against the headless
# runner: the settled title pixel for pixel, the menu (Esc, a click of the mouse on Options, the
# title back), a start key that leads to play, a clean close;
# then the same title twice over with --scale 2; then the leaderboard through WinHTTP (a
# local board on 127.0.0.1 gets the outbox's run, --top prints it, a proxy's page keeps it);
# then the closes of .ci/wine_close_check.sh and, when it built them, the installer
# (.ci/wine_installer_check.sh).
#   .ci/wine_check.sh [EXE [SIM]]   (an empty EXE also means: cross-build it)
# Without EXE it first cross-builds build-win/kippeldash-<version>-windows.zip and the installer
# kippeldash-<version>-windows-setup.exe (.ci/wine_installer_check.sh checks it), and runs the
# .exe from inside it, after checking what the zip holds and what the .exe carries; SIM defaults to
# build/runner/kippeldash-sim. The title as Wine shows it and the game after the start key
# are saved as wine_title.png and wine_play.png in a folder of this run's own, which the
# check names (KD_WINE_SHOTS names another).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/.ci/lib.sh"
check_begin "Wine check"
source "$root/.ci/screen.sh"

if [[ -n "${1:-}" ]]; then
  exe=$(realpath "$1")
else
  cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
  nice -n 10 cmake --build "$root/build-win" --target windows_zip windows_installer -j"$(nproc)" ||
    give_up "the Windows build failed"
  zip=$(ls "$root"/build-win/kippeldash-*-windows.zip) || give_up "the Windows build made no zip"
fi
sim=$(realpath "${2:-$root/build/runner/kippeldash-sim}")

[[ -x "$sim" ]] || give_up "no headless runner at $sim"

tmp=$(mktemp -d /tmp/kd_wine.XXXXXX)
shots=${KD_WINE_SHOTS:-$(mktemp -d /tmp/kd_wine_shots.XXXXXX)}
mkdir -p "$shots"
echo "wine check: screenshots in $shots"
game_pid="" board_pid="" hostile_pid=""
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n "$board_pid" ]] && kill "$board_pid" 2>/dev/null || true
  [[ -n "$hostile_pid" ]] && kill "$hostile_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  xvfb_stop
  rm -rf "$tmp"
}
on_exit cleanup

if [[ -z "${exe:-}" ]]; then
  # What a player unpacks: the game, its read-me and the licence, in one folder.
  mkdir "$tmp/zip" && (cd "$tmp/zip" && cmake -E tar xf "$zip") || give_up "cannot unpack $zip"
  folder=$(basename "$zip" .zip)
  listing=$(cd "$tmp/zip" && find . -type f | sort | tr '\n' ' ')
  if [[ "$listing" == "./$folder/LICENSE.txt ./$folder/README.txt ./$folder/kippeldash.exe " ]]; then
    pass "$(basename "$zip") holds $folder/ with kippeldash.exe, README.txt and LICENSE.txt"
  else
    fail "$(basename "$zip") holds: $listing"
  fi
  exe=$tmp/zip/$folder/kippeldash.exe
  if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then fail "kippeldash.exe is not stripped"
  else pass "kippeldash.exe is stripped"; fi
  version=$(sed -n 's/^project(KippelDash VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  wide=$(strings -el "$exe")  # whole, before grep -q may leave the pipe early
  if grep -qx "$version" <<<"$wide" && grep -q PerMonitorV2 "$exe"; then
    pass "kippeldash.exe carries version $version and the DPI-aware manifest"
  else
    fail "kippeldash.exe lacks the version information ($version) or the manifest"
  fi
fi
[[ -f "$exe" ]] || give_up "no executable at $exe"

# A 24-bit screen, so that every colour of the frame survives the trip exactly.
xvfb_start "$tmp/x" 1024x768x24 || give_up "no virtual display"
export DISPLAY=$xvfb_display

echo "creating a Wine prefix in $WINEPREFIX"
timeout 300 wine wineboot -i >"$tmp/wineboot.log" 2>&1 || give_up "wineboot failed: $(tail -5 "$tmp/wineboot.log")"
wineserver -w

# A replay gives the same score on Windows as in the runner, printed where it was asked: to a
# pipe, and through cmd.exe to the console the windowed program joins.
replay_file=$root/tests/golden/level_up.1.kdreplay
cp "$replay_file" "$tmp/best.kdreplay"
want=$("$sim" --verify "$replay_file")
got=$(cd "$tmp" && timeout 60 wine "$exe" --verify best.kdreplay | tr -d '\r') || true
if [[ -n "$want" && "$got" == "$want" ]]; then pass "kippeldash.exe --verify: \"$got\", as the runner says"
else fail "kippeldash.exe --verify said \"$got\", the runner \"$want\""; fi
got=$(cd "$tmp" && timeout 60 wine cmd /c "$(winepath -w "$exe") --verify best.kdreplay" 2>/dev/null | tr -d '\r') || true
if [[ "$got" == "$want" ]]; then pass "through cmd.exe too"; else fail "through cmd.exe: \"$got\""; fi
got=$(cd "$tmp" && timeout 60 wine cmd /c "$(winepath -w "$exe") --version" 2>/dev/null | tr -d '\r') || true
if [[ "$got" == "Kippel Dash!! "* ]]; then pass "--version through cmd.exe: \"$got\""; else fail "--version through cmd.exe: \"$got\""; fi

# Empty working directories: no hiscore.cfg, so both sides show a high score of 0.
mkdir "$tmp/run" "$tmp/sim"
# The settled title in its two looks: the caption blinks 18 updates on, 7 off, from update 25.
(cd "$tmp/sim" && "$sim" --updates 45 --shot 30:"$tmp/caption_on.png" --shot 45:"$tmp/caption_off.png") \
  || give_up "kippeldash-sim could not make the reference frames"
(cd "$tmp/run" && exec wine "$exe") >"$tmp/game.log" 2>&1 &
game_pid=$!

find_window 60 || give_up "no window \"Kippel Dash!!\" appeared ($(cat "$tmp/game.log"))"
pass "window \"Kippel Dash!!\" is open"
if [[ "$w" == 480 && "$h" == 360 ]]; then pass "client area is 480 x 360"; else fail "client area is $w x $h"; fi
if [[ "$x" == 272 && "$y" == 204 ]]; then pass "client area centred on the 1024 x 768 screen"
else fail "client area at $x,$y, not centred at 272,204"; fi
# Wine hands the class icon to X as _NET_WM_ICON: it must be the picture of icon 103.
ico=$(sed -n 's/^[ \t]*103[ \t][ \t]*ICON[ \t][ \t]*"\([^"]*\)".*/\1/p' "$root/res/kippeldash.rc")
if [[ -z "$ico" ]]; then
  fail "res/kippeldash.rc names no icon 103"
elif convert "$root/res/$ico[0]" -depth 8 rgba:"$tmp/icon.rgba" &&
     icon_report=$(/usr/bin/python3 - "$window" "$tmp/icon.rgba" <<'PY'
import sys
from Xlib import display
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1], 0))
prop = w.get_full_property(d.intern_atom('_NET_WM_ICON'), 0)
data = list(prop.value) if prop else []
want = open(sys.argv[2], 'rb').read()
i = 0
while i + 2 <= len(data):  # width, height, then ARGB pixels, for each size offered
    width, height = data[i], data[i + 1]
    pixels = data[i + 2:i + 2 + width * height]
    if (width, height) == (32, 32) and len(want) == 32 * 32 * 4:
        bad = 0
        for n, argb in enumerate(pixels):
            r, g, b, a = want[4 * n:4 * n + 4]
            if a and (argb & 0xFFFFFF) != (r << 16 | g << 8 | b):
                bad += 1
        print(f"{bad} opaque pixels differ")
        sys.exit(1 if bad else 0)
    i += 2 + width * height
print("no 32 x 32 icon on the window")
sys.exit(1)
PY
); then
  pass "the window shows icon 103 ($ico, $icon_report)"
else
  fail "the window does not show icon 103 ($ico: ${icon_report:-unreadable})"
fi

sleep 4  # the logo has landed and the caption blinks
match_title "$tmp/caption_on.png" "$tmp/caption_off.png" "$tmp/title.png"
cp "$tmp/title.png" "$shots/wine_title.png"
if [[ -n "$matched" ]]; then
  pass "title matches kippeldash-sim pixel for pixel (caption $([[ $on == 0 ]] && echo shown || echo hidden), capture $matched)"
else
  fail "title differs from kippeldash-sim: $on pixels from the frame with the caption, $off without"
fi

# The menu on Windows: Esc opens it, a click with the mouse (WM_LBUTTONDOWN) on Options gives
# the runner's frame of the options (opened over any of the caption's 25 steps), Esc twice
# gives the title back.
mkdir "$tmp/menu"
pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
for n in $(seq 30 55); do
  printf '%d ESCAPE\n%d\n%d DOWN\n%d\n%d DOWN\n%d\n%d ENTER\n%d\n' $n $((n + 2)) $((n + 4)) $((n + 6)) \
    $((n + 8)) $((n + 10)) $((n + 12)) $((n + 14)) >"$tmp/menu/$n.keys"
  "$sim" --keys "$tmp/menu/$n.keys" --data-dir "$tmp/menu" --updates $((n + 18)) --shot "$((n + 18)):$tmp/menu/$n.bmp" \
    >/dev/null || fail "kippeldash-sim could not draw the options"
  pixels "$tmp/menu/$n.bmp"
done | sort -u >"$tmp/options.hashes"
xdotool windowfocus --sync "$window"
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.5
xdotool mousemove --window "$window" 240 221 click 1  # Options, the third of seven lines from y 166
clicked=""
for _ in $(seq 10); do
  capture "$tmp/options.png"
  grep -qx "$(pixels "$tmp/options.png")" "$tmp/options.hashes" && { clicked=yes; break; }
  sleep 0.3
done
if [[ -n "$clicked" ]]; then pass "the menu: Esc opens it, a click on Options gives the runner's frame of the options"
else fail "after Esc and a click on Options the window shows none of the runner's frames of the options"; fi
xdotool mousemove --window "$window" 470 350
for _ in 1 2; do xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.4; done
match_title "$tmp/caption_on.png" "$tmp/caption_off.png" "$tmp/back.png"
if [[ -n "$matched" ]]; then pass "Esc twice gives the title back, pixel for pixel"
else fail "after the menu the title differs from kippeldash-sim: $on / $off pixels"; fi

# Held across several frames: the game samples the keyboard once per frame.
xdotool windowfocus --sync "$window"
xdotool keydown space; sleep 0.5; xdotool keyup space
sleep 1
capture "$tmp/play.png"
cp "$tmp/play.png" "$shots/wine_play.png"
on=$(differing "$tmp/play.png" "$tmp/caption_on.png")
off=$(differing "$tmp/play.png" "$tmp/caption_off.png")
quarter=$((w * h / 4))
# A Wine held up for seconds on a busy machine is caught up on by the pacer: the whole game
# may pass in one frame, and the title is back with the record it left.
record=$(find "$WINEPREFIX/drive_c/users" -path '*kippeldash/hiscore.cfg' 2>/dev/null | head -n 1)
if [[ "$on" -gt "$quarter" && "$off" -gt "$quarter" ]]; then
  pass "Space starts a game: the picture changed ($on / $off pixels differ from the title)"
elif [[ -n "$record" && "$(od -An -tx1 "$record" | tr -d ' \n')" == "09000000" ]]; then
  pass "Space started a game that was caught up on in full; its record is in $record"
else
  fail "the picture after Space is still the title ($on / $off pixels differ)"
fi

# F1 puts the measured rate in the title: SetWindowTextA, and a pacer on timeGetTime and
# Sleep that holds about 30 frames a second.
# The rate is of the last second: on a machine busy with the other checks one second can
# fall short, so it is read up to six times, a second and a half apart.
xdotool keydown F1; sleep 0.3; xdotool keyup F1
sleep 2.5
rate_ok=""
for _ in 1 2 3 4 5 6; do
  title=$(xdotool getwindowname "$window")
  if [[ "$title" =~ ^"Kippel Dash!! FPS : "([0-9]+)" SkipFrame : "[0-9]+$ ]] &&
     (( BASH_REMATCH[1] >= 25 && BASH_REMATCH[1] <= 31 )); then
    rate_ok=yes
    break
  fi
  sleep 1.5
done
if [[ -n "$rate_ok" ]]; then
  pass "F1 shows the frame rate: \"$title\""
else
  fail "after F1 the title is \"$title\", not the frame rate near 30"
fi

# The game, left alone, sets a record and keeps its run beside it: a replay made on Windows
# that the runner verifies with the same score.
best=""
for _ in $(seq 150); do
  best=$(find "$WINEPREFIX/drive_c/users" -path '*kippeldash/best-run.kdreplay' 2>/dev/null | head -n 1)
  [[ -n "$best" ]] && break
  sleep 0.1
done
if [[ -z "$best" ]]; then
  fail "no best-run.kdreplay beside the record after the game"
elif said=$("$sim" --verify "$best") && [[ "$said" == "verified: score 9 in 126 updates" ]]; then
  pass "the game's run is kept as best-run.kdreplay, and the runner says \"$said\""
else
  fail "the runner says of the Windows game's best-run.kdreplay: \"$said\""
fi

# The close button: WM_DELETE_WINDOW, which Wine turns into WM_SYSCOMMAND / SC_CLOSE. Wine
# itself now and then drops a close before any program sees it (docs/wine-close.md: the same
# with a program of 40 lines), so a close with no answer in 3 s is sent again, twice at most,
# as the close check does; that the game answers within half a second is the close check's.
for attempt in 1 2 3; do
  /usr/bin/python3 "$root/tools/window/wm_delete.py" "$window" || true
  for _ in $(seq 15); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$game_pid" 2>/dev/null || break
  echo "the close was lost (attempt $attempt); sent again"
done
for _ in $(seq 55); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$game_pid" 2>/dev/null; then
  fail "the game was still running 20 s after its window was closed"
else
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  if [[ "$status" == 0 ]]; then pass "closing the window ends the game with exit code 0"
  else fail "closing the window ended the game with exit code $status"; fi
fi

# Twice over (--scale 2; the record of its own, so that the high score reads 0 again): a
# 960 x 720 client area, centred, whose picture sampled down by 2
# is the same title; StretchDIBits repeats whole pixels.
mkdir "$tmp/run2"
(cd "$tmp/run2" && exec wine "$exe" --scale 2 --data-dir .) >"$tmp/game2.log" 2>&1 &
game_pid=$!
if ! find_window 60; then
  fail "with --scale 2 no window appeared ($(cat "$tmp/game2.log"))"
else
  if [[ "$w x $h at $x,$y" == "960 x 720 at 32,24" ]]; then pass "--scale 2: client area 960 x 720, centred at 32,24"
  else fail "--scale 2: client area $w x $h at $x,$y, not 960 x 720 at 32,24"; fi
  sleep 4
  # down SHOT: the shot sampled down by 2 is one of the title's looks; sets on and off.
  down() {
    convert "$1" -crop 960x720+32+24 +repage -sample 480x360 "$tmp/down.png"
    on=$(differing "$tmp/down.png" "$tmp/caption_on.png")
    off=$(differing "$tmp/down.png" "$tmp/caption_off.png")
    [[ "$on" == 0 || "$off" == 0 ]]
  }
  matched=""
  for attempt in 1 2 3 4 5; do
    import -window root "$tmp/title2.png"
    if down "$tmp/title2.png"; then matched=$attempt; break; fi
    sleep 0.3
  done
  if [[ -n "$matched" ]]; then pass "--scale 2: sampled down by 2 the title matches kippeldash-sim pixel for pixel"
  else fail "--scale 2: the title sampled down by 2 differs: $on / $off pixels"; fi
  # Alt+Enter: the whole 1024 x 768 screen, the frame still twice over in its middle.
  xdotool windowfocus --sync "$window"
  xdotool keydown alt+Return; sleep 0.3; xdotool keyup alt+Return; sleep 1.5
  read -r fx fy fw fh < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  if [[ "$fw x $fh at $fx,$fy" == "1024 x 768 at 0,0" ]]; then pass "Alt+Enter: the window covers the screen"
  else fail "after Alt+Enter the window is $fw x $fh at $fx,$fy"; fi
  import -window root "$tmp/full.png"
  border=$(convert "$tmp/full.png" -fill black -draw "rectangle 32,24 991,743" -format '%[fx:maxima]' info:)
  if down "$tmp/full.png" && [[ "$border" == 0 ]]; then
    pass "fullscreen: the frame twice over in the middle, black around it"
  else
    fail "fullscreen: $on / $off pixels differ from the title, brightest outside the frame $border"
  fi
  /usr/bin/python3 "$root/tools/window/wm_delete.py" "$window" || true
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$game_pid" 2>/dev/null || game_pid=""
fi

# The leaderboard from Windows: WinHTTP, a DLL of the system, among only the system's own;
# a run left in the outbox goes to a local board at the start, byte for byte; --top prints
# the board; a board that answers with a proxy's page keeps the run in the outbox.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [[ "$imports" == "GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL WINHTTP.DLL WINMM.DLL " ]]; then
  pass "kippeldash.exe imports only the system's DLLs: $imports"
else
  fail "kippeldash.exe imports $imports"
fi
server=$(dirname "$sim")/../server/kippeldash-server
if [[ -x "$server" ]]; then
  board_start "$server" "$tmp/board.log" --db "sqlite:$tmp/board.db" --posts-per-minute 0 || fail "the board started"
  port=$board_port
  data=$tmp/board-data
  mkdir -p "$data/replays/outbox"
  printf 'leaderboard=http://127.0.0.1:%s\r\nplayer_name=wine player\r\nattract=0\r\n' "$port" >"$data/settings.cfg"
  cp "$replay_file" "$data/replays/outbox/run-left-over.kdreplay"
  # board_game: the game started on $data until its outbox is empty (30 s at most), then closed.
  board_game() {
    (cd "$tmp/run" && exec wine "$exe" --data-dir "$(winepath -w "$data")") >"$tmp/board_game.log" 2>&1 &
    local pid=$!
    for _ in $(seq 300); do
      [[ -z $(ls -A "$data/replays/outbox") ]] && break
      [[ -n "${1:-}" && -s "$1" ]] && { sleep 1; break; }
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  }
  board_game
  curl -s --max-time 10 -o "$tmp/posted" "http://127.0.0.1:$port/api/v1/runs/1/replay"
  if [[ -z $(ls -A "$data/replays/outbox") ]] && cmp -s "$tmp/posted" "$replay_file" &&
     curl -s --max-time 10 "http://127.0.0.1:$port/api/v1/top" | grep -q '"name":"wine player"'; then
    pass "the Windows game posted its outbox to a local board through WinHTTP: $(curl -s "http://127.0.0.1:$port/api/v1/top")"
  else
    fail "the Windows game's post: outbox $(ls "$data/replays/outbox"), board $(curl -s "http://127.0.0.1:$port/api/v1/top"), $(tr -d '\r' <"$tmp/board_game.log" | tail -3)"
  fi
  top=$(timeout 60 wine "$exe" --top --leaderboard "http://127.0.0.1:$port" 2>&1 | tr -d '\r') || true
  if grep -q '^   1  wine player ' <<<"$top"; then pass "--top through WinHTTP: $(sed -n 2p <<<"$top")"
  else fail "--top through WinHTTP: $top"; fi
  board_stop
  # A proxy's 400 page is not the board's answer: the run stays.
  /usr/bin/python3 "$root/.ci/hostile_board.py" page400 "$tmp/hostile.port" "$tmp/hostile.log" &
  hostile_pid=$!
  for _ in $(seq 100); do [[ -s "$tmp/hostile.port" ]] && break; sleep 0.1; done
  printf 'leaderboard=http://127.0.0.1:%s\r\nplayer_name=wine player\r\nattract=0\r\n' "$(cat "$tmp/hostile.port")" >"$data/settings.cfg"
  cp "$replay_file" "$data/replays/outbox/run-left-over.kdreplay"
  board_game "$tmp/hostile.log"
  kill "$hostile_pid" 2>/dev/null || true
  wait "$hostile_pid" 2>/dev/null || true
  if [[ -s "$tmp/hostile.log" && -f "$data/replays/outbox/run-left-over.kdreplay" ]]; then
    pass "a proxy's 400 page: the run stays in the outbox ($(tr -d '\r' <"$tmp/board_game.log" | grep 'not sent' | head -1))"
  else
    fail "a proxy's 400 page: outbox $(ls "$data/replays/outbox"), asked $(cat "$tmp/hostile.log")"
  fi
else
  fail "no server at $server for the Windows game to post to"
fi

# The close from the title, in play, paused and watching, with and without a window manager.
# Its half-second limit is a timing: CI runs it alone once the other checks are done
# (KD_CLOSES_LATER=1), so that on two busy cores it measures the game, not the machine.
if [[ "${KD_CLOSES_LATER:-0}" != 1 ]]; then
  WINEPREFIX=$WINEPREFIX "$root/.ci/wine_close_check.sh" "$exe" || fail "the closes (.ci/wine_close_check.sh)"
fi
# The installer, when this check made it.
if [[ -n "${zip:-}" ]]; then
  "$root/.ci/wine_installer_check.sh" "$root/build-win/$(basename "$zip" .zip)-setup.exe" "$sim" || fail "the installer"
fi

check_end
