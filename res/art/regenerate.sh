#!/bin/sh
# Regenerates every res/*.bmp, res/kippeldash.ico, res/kippeldash.rc, the desktop icons
# res/icons/*.png and the contact sheet docs/contact_sheet.png from the sources in res/art/. Installs the tools it needs (Debian).
#   sh res/art/regenerate.sh
set -e
export PYTHONDONTWRITEBYTECODE=1
here=$(cd "$(dirname "$0")" && pwd)
need="python3-pil python3-numpy librsvg2-bin fonts-kaushanscript fonts-leckerli-one fonts-mplus fonts-dejavu-core fonts-dejavu-extra"
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y $missing
fi
/usr/bin/python3 "$here/build.py"
/usr/bin/python3 "$here/icons.py"
/usr/bin/python3 "$here/contact_sheet.py" "$here/../../docs/contact_sheet.png"
