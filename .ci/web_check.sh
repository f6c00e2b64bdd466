#!/usr/bin/env bash
# The page in Debian's Chromium, headless, checked against the headless runner (see
# .ci/web/check.py): the title and a game pixel for pixel, the record through localStorage
# and a reload, the frame rate in the page's title, the sound (suspended until the first key,
# then running and not silent); then the page as kippeldash-server serves it: its record run
# posted with fetch() and on the board, the board's page linking it to /play/?run=ID, today's
# daily board beside the other listing a daily run of today (kd_make_replays), and with
# ghost=board the menu's daily run racing that run, fetched from the board; the page
# installable and playing offline, a new build replacing the old; the zip for game sites.
#   .ci/web_check.sh [SIM] [-- CHECK-OPTIONS...]
# Builds build-web/ first; SIM defaults to build/runner/kippeldash-sim. A screenshot of the
# page goes to build-web/web.png.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=${1:-$root/build/runner/kippeldash-sim}
[[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift
source "$root/.ci/lib.sh"
check_begin "web check"

(cd "$root" && nice -n 10 cmake --workflow --preset web >/dev/null) || give_up "the page's build failed"
nice -n 10 cmake --build "$root/build-web" --target web-zip >/dev/null || give_up "the web-zip target failed"
[[ -x "$sim" ]] || give_up "no headless runner at $sim"
server=$(dirname "$sim")/../server/kippeldash-server
# The browser's part counts its own and prints the summary.
exec /usr/bin/python3 "$root/.ci/web/check.py" --page "$root/build-web" --sim "$sim" --server "$server" \
  --screenshot "$root/build-web/web.png" "$@"
