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

for shot in title play hitboxes ouch; do
  convert "$shot.png" -strip -define png:compression-level=9 -define png:exclude-chunks=date,time "$root/docs/$shot.png"
done
echo "docs/{title,play,hitboxes,ouch}.png redrawn"
