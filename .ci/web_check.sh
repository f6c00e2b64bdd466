#!/usr/bin/env bash
# The page in Debian's Chromium, headless, checked against the headless runner (see
# .ci/web/check.py): the title and a game pixel for pixel, the record through localStorage
# and a reload, the frame rate in the page's title, the sound (suspended until the first key,
# then running and not silent), the page installable and playing offline; and the zip for game
# sites.
#   .ci/web_check.sh [SIM] [-- CHECK-OPTIONS...]
# Builds build-web/ first; SIM defaults to build/runner/kippeldash-sim. A screenshot of the
# page goes to build-web/web.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=${1:-$root/build/runner/kippeldash-sim}
[[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift

(cd "$root" && nice -n 10 cmake --workflow --preset web >/dev/null)
# The zip for game sites: index.html at its root, the page's files as built, within the limits
# the sites set (under 1,000 files, no path over 240 characters).
nice -n 10 cmake --build "$root/build-web" --target web-zip >/dev/null
/usr/bin/python3 - "$root/build-web" <<'PY' || exit 1
import glob, os, sys, zipfile
folder = sys.argv[1]
path, = glob.glob(os.path.join(folder, "kippeldash-*-web.zip"))
with zipfile.ZipFile(path) as z:
    names = z.namelist()
    bad = [n for n in names if len(n) > 240 or open(os.path.join(folder, n), "rb").read() != z.read(n)]
    wanted = {"index.html", "kippeldash.js", "kippeldash.wasm", "sw.js", "manifest.webmanifest"}
    if "index.html" not in names or not wanted <= set(names) or len(names) >= 1000 or bad:
        sys.exit(f"FAIL: {os.path.basename(path)} holds {sorted(names)}; long or unlike the page: {bad}")
print(f"PASS: {os.path.basename(path)}: {len(names)} files, index.html at the root, the longest path "
      f"{max(map(len, names))} characters, each file the page's own")
PY
[[ -x "$sim" ]] || { echo "FAIL: no headless runner at $sim"; exit 1; }
/usr/bin/python3 "$root/.ci/web/check.py" --page "$root/build-web" --sim "$sim" \
  --screenshot "$root/build-web/web.png" "$@"
