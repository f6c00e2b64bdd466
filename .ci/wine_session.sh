# A Wine session for the checks that start the Windows game again and again; sourced, not run.
#   wine_session NAME  makes $tmp (/tmp/NAME.XXXXXX), uses $WINEPREFIX when it is set and made
#                      (the Wine check's, saving a wineboot), else makes one in $tmp, and starts
#                      a virtual display of 1024 x 768 (DISPLAY). At exit: $game_pid and
#                      $wm_pid, if set, are ended, the display stopped, $tmp removed.
# Needs .ci/xvfb.sh sourced, and die() defined.
game_pid=""
wm_pid=""
wine_session_cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  xvfb_stop
  rm -rf "$tmp"
}
wine_session() {
  tmp=$(mktemp -d "/tmp/$1.XXXXXX")
  trap wine_session_cleanup EXIT
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ -z "${WINEPREFIX:-}" || ! -d "$WINEPREFIX" ]]; then
    export WINEPREFIX=$tmp/prefix
    timeout 300 wine wineboot -i >"$tmp/wineboot.log" 2>&1 || die "wineboot failed: $(tail -5 "$tmp/wineboot.log")"
    wineserver -w
  fi
  xvfb_start "$tmp/x" 1024x768x24 || die "no virtual display"
  export DISPLAY=$xvfb_display
}
