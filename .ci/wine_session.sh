# A Wine session for the checks that start the Windows game again and again; sourced after
# .ci/lib.sh, not run.
#   wine_session NAME  makes $tmp (/tmp/NAME.XXXXXX), uses $WINEPREFIX when it is set and made
#                      (the Wine check's, saving a wineboot), else makes one in $tmp, and starts
#                      a virtual display of 1024 x 768 (DISPLAY). When the check ends, $game_pid
#                      and $wm_pid, if set, are ended, the display stopped, $tmp removed.
game_pid=""
wm_pid=""
wine_session_cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
  xvfb_stop
}
wine_session() {
  scratch_dir tmp "/tmp/$1.XXXXXX"
  on_exit wine_session_cleanup
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ -z "${WINEPREFIX:-}" || ! -d "$WINEPREFIX" ]]; then
    export WINEPREFIX=$tmp/prefix
    timeout 300 wine wineboot -i >"$tmp/wineboot.log" 2>&1 || give_up "wineboot failed: $(tail -5 "$tmp/wineboot.log")"
    wineserver -w
  fi
  xvfb_start "$tmp/x" 1024x768x24 || give_up "no virtual display"
  export DISPLAY=$xvfb_display
}
