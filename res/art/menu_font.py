"""The menu's lettering: every printable ASCII character in the labels' style (a blue face,
green and yellow rings) and, for the chosen line, in the caption's (a yellow face, orange and
dark red rings). The glyphs sit in a grid of cells with one baseline; the game measures each
glyph's width from the mask, so the picture is the whole font."""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from kit import dilate, hexrgb
from lettering import outlined, paint, LABEL_RINGS, LABEL_FACE, LABEL_TONES

FONT = "/usr/share/fonts/opentype/mplus/Mplus1-ExtraBold.otf"
FIRST, LAST = 32, 126
COLUMNS = 16
ROWS = (LAST - FIRST + 1 + COLUMNS - 1) // COLUMNS  # 6
CELL_W, CELL_H = 22, 24
BASELINE = 17  # row of the cell the letters stand on
CAP = 13       # height of a capital in pixels
SCALE = 8
STYLES = 2     # plain, chosen
WIDTH, HEIGHT = COLUMNS * CELL_W, ROWS * CELL_H * STYLES

CHOSEN_RINGS = [(1, hexrgb("#ff8a1c")), (1, hexrgb("#8c1208"))]
CHOSEN_FACE = hexrgb("#ffe02e")
CHOSEN_TONES = (hexrgb("#fff59a"), hexrgb("#ffc21e"))


def _font():
    """The font at the size whose capital H is CAP pixels high at SCALE x."""
    size = 10 * SCALE
    for _ in range(8):
        f = ImageFont.truetype(FONT, size)
        top, bottom = f.getbbox("H")[1], f.getbbox("H")[3]
        size = round(size * CAP * SCALE / (bottom - top))
    return ImageFont.truetype(FONT, size)


def glyphs():
    """One style's grid: bool ink of every character, standing on each cell's baseline."""
    f = _font()
    ascent = f.getbbox("H")[1]  # from the drawing origin to the top of a capital
    out = np.zeros((ROWS * CELL_H, WIDTH), dtype=bool)
    for code in range(FIRST + 1, LAST + 1):
        i = code - FIRST
        cx, cy = (i % COLUMNS) * CELL_W, (i // COLUMNS) * CELL_H
        big = Image.new("L", (CELL_W * SCALE, CELL_H * SCALE), 0)
        ch = chr(code)
        left, _, right, _ = f.getbbox(ch)
        ox = ((CELL_W - 6) * SCALE - (right - left)) // 2 - left + 3 * SCALE
        oy = (BASELINE - CAP) * SCALE - ascent
        ImageDraw.Draw(big).text((ox, oy), ch, font=f, fill=255)
        cov = np.asarray(big, dtype=np.float64).reshape(CELL_H, SCALE, CELL_W, SCALE).mean(axis=(1, 3))
        ink = cov >= 100.0
        # The rings need two clear columns and rows on every side of the cell.
        ink[:, :2] = ink[:, -2:] = False
        ink[:2, :] = ink[-2:, :] = False
        out[cy:cy + CELL_H, cx:cx + CELL_W] = ink
    return out


def menu_font():
    ink = glyphs()
    plain, plain_mask = paint(outlined(ink, LABEL_RINGS, LABEL_FACE, LABEL_TONES), ink.shape)
    chosen, chosen_mask = paint(outlined(ink, CHOSEN_RINGS, CHOSEN_FACE, CHOSEN_TONES), ink.shape)
    img = np.concatenate([plain, chosen], axis=0)
    mask = np.concatenate([plain_mask, chosen_mask], axis=0)
    return img, mask


if __name__ == "__main__":
    import sys
    img, mask = menu_font()
    view = img.copy()
    view[~mask] = (40, 40, 60)
    Image.fromarray(view).resize((WIDTH * 3, HEIGHT * 3), Image.NEAREST).save(sys.argv[1])
