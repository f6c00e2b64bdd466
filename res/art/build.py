"""Regenerates every picture of the game (res/*.bmp) and the icon (res/kippeldash.ico) from
the sources in this folder. Run through res/art/regenerate.sh."""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import backdrops  # noqa: E402
import dib  # noqa: E402
import hero  # noqa: E402
import lettering  # noqa: E402
import menu_font  # noqa: E402
import trees  # noqa: E402
from kit import median_cut, nearest, WHITE  # noqa: E402

RES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# name, width, height, bits per pixel, run-length encoded, mask colour table white first
PICTURES = [
    ("BACK", 960, 360, 8, False, None),
    ("TITLE_BACK", 480, 360, 8, False, None),
    ("TITLE", 293, 162, 4, True, False),
    ("PUSHANYKEY", 239, 39, 4, False, False),
    ("HISCORE", 104, 22, 4, True, False),
    ("NUMBER", 150, 21, 4, True, False),
    ("SCORE", 79, 19, 4, True, False),
    ("KIPPEL1", 100, 66, 8, False, False),
    ("KIPPEL2", 100, 66, 8, False, False),
    ("SYOGAI1", 100, 260, 4, False, True),
    ("SYOGAI2", 100, 260, 4, False, False),
    ("LEVELUP", 150, 32, 1, False, True),
    ("BLEND", 300, 300, 4, False, False),
    ("ITETE", 480, 360, 8, False, False),
    ("PAUSED", 190, 56, 4, False, False),
    ("GOON", 150, 24, 4, False, False),
    ("REPLAY", 72, 19, 4, True, False),
    ("MENUFONT", menu_font.WIDTH, menu_font.HEIGHT, 4, False, False),
]

RED = (255, 0, 0)


def blend():
    ys, xs = np.mgrid[0:300, 0:300]
    mask = (xs + ys) % 2 == 0
    img = np.full((300, 300, 3), 255, dtype=np.uint8)
    img[mask] = RED
    return img, mask, [RED, WHITE]


def artwork():
    """Every picture as (image, mask or None, colour table or None to choose one)."""
    tree = trees.syogai1()
    k1, k2 = hero.kippel_frames()
    art = {
        "BACK": (backdrops.back(), None, None),
        "TITLE_BACK": (hero.title_back(), None, None),
        "TITLE": lettering.title() + (None,),
        "PUSHANYKEY": lettering.push_any_key() + (None,),
        "HISCORE": lettering.hiscore() + (None,),
        "NUMBER": lettering.number() + (None,),
        "SCORE": lettering.score() + (None,),
        "KIPPEL1": k1,
        "KIPPEL2": k2,
        "SYOGAI1": tree,
        "SYOGAI2": trees.syogai2(tree),
        "LEVELUP": lettering.levelup() + ([RED, WHITE],),
        "BLEND": blend(),
        "ITETE": hero.itete() + (None,),
        "PAUSED": lettering.paused() + (None,),
        "GOON": lettering.go_on() + (None,),
        "REPLAY": lettering.replay_mark() + (None,),
        "MENUFONT": menu_font.menu_font() + (None,),
    }
    return art


def stored_palette(img, mask, bpp, palette):
    if palette is None:
        present = np.unique((img[mask] if mask is not None else img.reshape(-1, 3)), axis=0)
        if len(present) <= (1 << bpp):
            palette = sorted(map(tuple, present.tolist()))
            if mask is not None and WHITE not in palette:
                palette.append(WHITE)
        else:
            palette = median_cut(img, mask, 1 << bpp)
    return [tuple(int(c) for c in p) for p in palette]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    art = artwork()
    for name, w, h, bpp, rle4, white_first in PICTURES:
        img, mask, palette = art[name]
        if img.shape != (h, w, 3) or (mask is not None and mask.shape != (h, w)):
            raise SystemExit(f"{name}: drawn at {img.shape}, wants {w} x {h}")
        palette = stored_palette(img, mask, bpp, palette)
        idx = nearest(img, palette)
        if mask is not None:
            idx[~mask] = palette.index(WHITE)
        write(os.path.join(RES, name.lower() + ".bmp"),
              dib.bmp_file(dib.encode_dib(idx.tolist(), palette, bpp, rle4)))
        if mask is not None:
            table = [WHITE, (0, 0, 0)] if white_first else [(0, 0, 0), WHITE]
            bits = np.where(mask, table.index(WHITE), table.index((0, 0, 0)))
            write(os.path.join(RES, name.lower() + "_mask.bmp"),
                  dib.bmp_file(dib.encode_dib(bits.tolist(), table, 1)))
    icon, transparent = hero.icon()
    palette = stored_palette(icon, ~transparent, 8, None)
    idx = nearest(icon, palette)
    black = palette.index((0, 0, 0)) if (0, 0, 0) in palette else 0
    idx[transparent] = black
    write(os.path.join(RES, "kippeldash.ico"),
          dib.encode_ico(idx.tolist(), palette, transparent.tolist()))
    write_script()


def write_script():
    lines = ["// Kippel Dash!! resources: every picture the game loads, by name, and the window icon.",
             "// Windows builds compile this with windres; other builds embed the same list.",
             "// Written by res/art/build.py."]
    for name, _, _, _, _, white_first in PICTURES:
        lines.append(f'{name} BITMAP "{name.lower()}.bmp"')
        if white_first is not None:
            lines.append(f'{name}_MASK BITMAP "{name.lower()}_mask.bmp"')
    lines.append('103 ICON "kippeldash.ico"')
    lines.append('#include "version.rc"')
    with open(os.path.join(RES, "kippeldash.rc"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
