#!/usr/bin/env bash
# The Windows installer under Wine (64-bit): /S installs for the player alone, with the
# Start-menu shortcut, the "Apps & features" entry and the .kdreplay file type; the installed
# game verifies a golden replay, opens its window and sets a record; /S uninstalls all that and
# leaves the record; /D= and /AllUsers install elsewhere. The installer, its uninstaller and
# the game import only Windows' own DLLs.
#   .ci/wine_installer_check.sh SETUP.EXE [SIM]
# Runs in $WINEPREFIX when it is set and made (the Wine check's), else in a prefix of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/.ci/lib.sh"
check_begin "Wine installer check"
source "$root/.ci/screen.sh"
source "$root/.ci/wine_session.sh"
setup=$(realpath "$1")
sim=$(realpath "${2:-$root/build/runner/kippeldash-sim}")
version=$(sed -n 's/^project(KippelDash VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\KippelDash'
[[ -f "$setup" ]] || give_up "no installer at $setup"
[[ -x "$sim" ]] || give_up "no headless runner at $sim"

wine_session kd_wine_setup

# imports FILE: the DLLs it names, each of Windows' own, or a failure.
system_dlls=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll version.dll winhttp.dll winmm.dll "
imports() {
  local dlls bad=""
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $dlls; do [[ "$system_dlls" == *" $dll "* ]] || bad+=" $dll"; done
  if [[ -n "$dlls" && -z "$bad" ]]; then pass "$(basename "$1") imports only system DLLs: $(echo $dlls)"
  else fail "$(basename "$1") imports$bad (of: $(echo $dlls))"; fi
}
# winreg KEY [VALUE]: the value's data in the registry (the key's default without VALUE),
# empty when not there.
winreg() {
  if [[ $# -eq 1 ]]; then
    wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n "s/^ *(Default) *REG_[A-Z_]* *//p" || true
  else
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true
  fi
}
# gone PATH: waits up to 30 s for PATH to go (an uninstaller runs from a copy of its own).
gone() { local _; for _ in $(seq 300); do [[ -e "$1" ]] || return 0; sleep 0.1; done; return 1; }

imports "$setup"

users=$WINEPREFIX/drive_c/users/$(whoami)
dir="$users/AppData/Local/Programs/Kippel Dash"
shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kippel Dash!!.lnk"
record="$users/AppData/Roaming/kippeldash/hiscore.cfg"
status=0
timeout 120 wine "$setup" /S >"$tmp/setup.log" 2>&1 || status=$?
if [[ "$status" == 0 && -f "$dir/kippeldash.exe" && -f "$dir/uninstall.exe" ]]; then
  pass "/S installs for the player alone into %LOCALAPPDATA%\\Programs\\Kippel Dash"
else
  give_up "/S: status $status, the folder holds: $(ls "$dir" 2>&1)"
fi
[[ -f "$shortcut" ]] && pass "the Start-menu shortcut \"Kippel Dash!!\" is there" ||
  fail "no Start-menu shortcut at $shortcut"
key="HKCU\\$uninstall_key"
entry="$(winreg "$key" DisplayName) / $(winreg "$key" DisplayVersion) / $(winreg "$key" Publisher)"
size=$(( $(winreg "$key" EstimatedSize) ))
icon=$(winreg "$key" DisplayIcon)
if [[ "$entry" == "Kippel Dash!! / $version / the Kippel Dash!! developers" && "$size" -gt 100 &&
      "$icon" == *'\kippeldash.exe,0' && "$(winreg "$key" UninstallString)" == *'\uninstall.exe"' ]]; then
  pass "Apps & features: $entry, $size KB, its icon and uninstaller"
else
  fail "the uninstall entry: $entry, size $size, icon $icon"
fi
open=$(winreg 'HKCU\Software\Classes\KippelDash.Replay\shell\open\command')
[[ "$(winreg 'HKCU\Software\Classes\.kdreplay')" == KippelDash.Replay && "$open" == *'kippeldash.exe" "%1"' ]] &&
  pass ".kdreplay opens with the game, for this player: $open" || fail ".kdreplay is not registered (open: $open)"
imports "$dir/kippeldash.exe"
imports "$dir/uninstall.exe"

# The installed game: a golden replay's score, and a file opened as the file type's command
# opens it (watched, then the title).
replay=$root/tests/golden/level_up.1.kdreplay
want=$("$sim" --verify "$replay")
cp "$replay" "$tmp/watch.kdreplay"
status=0
got=$(cd "$tmp" && timeout 60 wine "$dir/kippeldash.exe" --verify watch.kdreplay | tr -d '\r') || status=$?
if [[ "$status" == 0 && "$got" == "$want" ]]; then pass "the installed game --verify: exit 0, \"$got\""
else fail "the installed game --verify: status $status, \"$got\" (the runner: \"$want\")"; fi

# Started as the shortcut starts it, from its folder: a game left alone sets a record, kept in
# %APPDATA%\kippeldash, never beside the program.
(cd "$dir" && exec wine "$dir/kippeldash.exe") >"$tmp/game.log" 2>&1 &
game_pid=$!
if find_window 60; then
  pass "the installed game opens its window"
  sleep 2
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool keydown space; sleep 0.5; xdotool keyup space
  for _ in $(seq 300); do [[ -s "$record" ]] && break; sleep 0.1; done
  /usr/bin/python3 "$root/tools/window/wm_delete.py" "$window" || true
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
else
  fail "the installed game opened no window ($(tail -n 3 "$tmp/game.log"))"
fi
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
game_pid=""
if [[ -s "$record" && ! -e "$dir/hiscore.cfg" ]]; then pass "a record is set: $(od -An -tx1 "$record" | tr -s ' ') in %APPDATA%\\kippeldash"
else fail "no record in $record after a game (beside the program: $(ls "$dir"))"; fi

status=0
timeout 60 wine "$dir/uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || status=$?
if [[ "$status" == 0 ]] && gone "$dir"; then pass "/S uninstalls: the program's folder is gone"
else fail "/S uninstall: status $status, the folder holds: $(ls "$dir" 2>&1)"; fi
[[ -e "$shortcut" ]] && fail "the shortcut stayed" || pass "the shortcut is gone"
[[ -z "$(winreg "$key" DisplayName)" && -z "$(winreg 'HKCU\Software\Classes\.kdreplay')" ]] &&
  pass "the uninstall entry and the .kdreplay file type are gone" || fail "the registry keeps the uninstall entry or the file type"
if [[ -s "$record" ]]; then pass "the record stays: $(od -An -tx1 "$record" | tr -s ' ')"
else fail "the uninstaller took the record"; fi

# /D= another folder; /AllUsers for everyone (Program Files, HKLM), Wine's user being an
# administrator. Each uninstalled again.
# (/D= takes the rest of the line unquoted; Wine quotes an argument with a space.)
for mode in "/D=C:\\Games\\KippelDash" /AllUsers; do
  case "$mode" in
    /D=*) where="$WINEPREFIX/drive_c/Games/KippelDash" key="HKCU\\$uninstall_key" ;;
    *) where="$WINEPREFIX/drive_c/Program Files/Kippel Dash" key="HKLM\\$uninstall_key" ;;
  esac
  status=0
  timeout 120 wine "$setup" /S "$mode" >"$tmp/setup2.log" 2>&1 || status=$?
  if [[ "$status" == 0 && -f "$where/kippeldash.exe" && "$(winreg "$key" DisplayVersion)" == "$version" ]]; then
    status=0
    timeout 60 wine "$where/uninstall.exe" /S >"$tmp/uninstall2.log" 2>&1 || status=$?
    if [[ "$status" == 0 ]] && gone "$where" && [[ -z "$(winreg "$key" DisplayVersion)" ]]; then
      pass "/S $mode: installed in ${where#"$WINEPREFIX/drive_c/"}, entry in ${key%%\\*}, and uninstalled"
    else
      fail "/S $mode: the uninstaller (status $status) left $(ls "$where" 2>&1)"
    fi
  else
    fail "/S $mode: status $status, $(ls "$where" 2>&1), entry version '$(winreg "$key" DisplayVersion)'"
  fi
done

check_end
