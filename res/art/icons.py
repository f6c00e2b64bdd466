"""The desktop icons res/icons/kippeldash-N.png (and the web page's, 192 and 512): the window
icon's drawing (icon 103) rendered
for each size of the hicolor theme, with soft edges.
    /usr/bin/python3 res/art/icons.py"""
import os

from PIL import Image

import hero

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The page's, for browsers that install it (web/manifest.webmanifest).
WEB_SIZES = (192, 512)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in SIZES + WEB_SIZES:
        # No time chunk or text: the same drawing gives the same bytes.
        Image.fromarray(hero.desktop_icon(size), "RGBA").save(
            os.path.join(OUT, f"kippeldash-{size}.png"), optimize=True)


if __name__ == "__main__":
    main()
