"""Draws every picture of res/ (each over a checkerboard through its mask, at 1x, and the
small ones at 3x too) and the icon into one PNG for review:
    /usr/bin/python3 res/art/contact_sheet.py [docs/contact_sheet.png]
It reads the stored .bmp and .ico files with its own small decoder, so the sheet shows
what the game embeds."""
import os
import struct
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.normpath(os.path.join(HERE, ".."))
ROOT = os.path.normpath(os.path.join(RES, ".."))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def decode_dib(data):
    size, w, h, planes, bpp, comp = struct.unpack_from("<IiiHHI", data, 0)
    used, = struct.unpack_from("<I", data, 32)
    entries = used or (1 << bpp)
    table = [(data[size + 4 * i + 2], data[size + 4 * i + 1], data[size + 4 * i])
             for i in range(entries)]
    bits = memoryview(data)[size + 4 * entries:]
    height = abs(h)
    idx = np.zeros((height, w), dtype=np.int32)
    if comp == 0:
        stride = ((w * bpp + 31) // 32) * 4
        for r in range(height):
            row = bits[r * stride:(r + 1) * stride]
            for x in range(w):
                bit = x * bpp
                byte = row[bit // 8]
                idx[r, x] = (byte >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1)
    elif comp == 2:  # BI_RLE4
        x = y = i = 0
        while True:
            n, v = bits[i], bits[i + 1]
            i += 2
            if n:
                for k in range(n):
                    idx[y, x] = (v >> 4) if k % 2 == 0 else (v & 15)
                    x += 1
            elif v == 0:
                x, y = 0, y + 1
            elif v == 1:
                break
            elif v == 2:
                x, y = x + bits[i], y + bits[i + 1]
                i += 2
            else:
                for k in range(v):
                    byte = bits[i + k // 2]
                    idx[y, x] = (byte >> 4) if k % 2 == 0 else (byte & 15)
                    x += 1
                i += ((v + 1) // 2 + 1) & ~1
    else:
        raise ValueError(f"compression {comp}")
    if h > 0:
        idx = idx[::-1]
    return np.asarray(table, dtype=np.uint8)[idx]


def load(name):
    with open(os.path.join(RES, name.lower() + ".bmp"), "rb") as f:
        return decode_dib(f.read()[14:])


def checker(h, w, cell=8):
    ys, xs = np.mgrid[0:h, 0:w]
    board = np.where(((xs // cell) + (ys // cell)) % 2 == 0, 200, 150).astype(np.uint8)
    return np.repeat(board[..., None], 3, axis=2)


def masked(name, has_mask):
    img = load(name)
    if not has_mask:
        return img
    mask = load(name + "_MASK")[..., 0] > 127
    out = checker(*img.shape[:2])
    # The game ORs the mask in, then ANDs the image.
    out = out | np.where(mask[..., None], 255, 0).astype(np.uint8)
    return out & img


def icon():
    with open(os.path.join(RES, "kippeldash.ico"), "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 18)
    dib = data[offset:]
    w, = struct.unpack_from("<i", dib, 4)
    pal = np.frombuffer(dib[40:40 + 1024], dtype=np.uint8).reshape(256, 4)[:, [2, 1, 0]]
    px = np.frombuffer(dib[1064:1064 + w * w], dtype=np.uint8).reshape(w, w)[::-1]
    andbits = np.frombuffer(dib[1064 + w * w:1064 + w * w + 4 * w], dtype=np.uint8)
    trans = np.unpackbits(andbits).reshape(w, 32)[::-1].astype(bool)
    out = checker(w, w, 4)
    rgb = pal[px]
    out[~trans] = rgb[~trans]
    return out


def draw(screen, name, x, y, has_mask=True, src_x=0, width=None, height=None):
    """Draws a picture into a 480 x 360 screen the way the game does: OR the mask, AND the
    image, cut to the screen."""
    img = load(name)
    mask = load(name + "_MASK") if has_mask else None
    w = width or img.shape[1]
    h = height or img.shape[0]
    img = img[:h, src_x:src_x + w]
    if mask is not None:
        mask = mask[:h, src_x:src_x + w]
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, screen.shape[1]), min(y + h, screen.shape[0])
    if x0 >= x1 or y0 >= y1:
        return
    part = (slice(y0 - y, y1 - y), slice(x0 - x, x1 - x))
    dst = screen[y0:y1, x0:x1]
    if mask is None:
        dst[...] = img[part]
    else:
        dst[...] = (dst | mask[part]) & img[part]


def number(screen, value, x, y, digits):
    for i, ch in enumerate(str(value).rjust(digits, "0")):
        draw(screen, "NUMBER", x + 15 * i, y, src_x=15 * int(ch), width=15)


def title_screen():
    screen = np.zeros((360, 480, 3), dtype=np.uint8)
    draw(screen, "TITLE_BACK", 0, 0, has_mask=False)
    draw(screen, "TITLE", 80, 10)
    draw(screen, "PUSHANYKEY", 110, 280)
    draw(screen, "HISCORE", 5, 335)
    number(screen, 1234560, 110, 335, 8)
    return screen


def game_screen(ouch=False):
    screen = np.zeros((360, 480, 3), dtype=np.uint8)
    draw(screen, "BACK", -300, 0, has_mask=False)
    draw(screen, "BACK", 660, 0, has_mask=False)
    draw(screen, "SYOGAI1", 160, 200)
    draw(screen, "SYOGAI2", 300, -120)
    draw(screen, "SYOGAI1", 420, 130)
    draw(screen, "KIPPEL2" if not ouch else "KIPPEL1", 10, 150)
    draw(screen, "SCORE", 0, 0)
    number(screen, 4321, 80, 0, 8)
    if ouch:
        draw(screen, "ITETE", 0, 14)
    else:
        draw(screen, "LEVELUP", 0, 330)
        draw(screen, "BLEND", 10 + 40, 150 + 30, width=40, height=20)  # the hero's hit box
    return screen


PICTURES = [("BACK", False), ("TITLE_BACK", False), ("ITETE", True), ("TITLE", True),
            ("BLEND", True), ("SYOGAI1", True), ("SYOGAI2", True), ("PUSHANYKEY", True),
            ("KIPPEL1", True), ("KIPPEL2", True), ("LEVELUP", True), ("NUMBER", True),
            ("HISCORE", True), ("SCORE", True), ("PAUSED", True), ("GOON", True), ("REPLAY", True), ("MENUFONT", True)]


def draw_font_width(font, text):
    return font.getlength(text)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "contact_sheet.png")
    tiles = []
    for name, has_mask in PICTURES:
        im = Image.fromarray(masked(name, has_mask))
        tiles.append((name, im))
        if im.width <= 300 and im.height <= 100:
            tiles.append((name + " 3x", im.resize((im.width * 3, im.height * 3), Image.NEAREST)))
    for label, screen in (("title screen", title_screen()), ("game screen", game_screen()),
                          ("game over", game_screen(ouch=True))):
        tiles.append((label, Image.fromarray(screen)))
    ic = Image.fromarray(icon())
    tiles.append(("ICON 103", ic))
    tiles.append(("ICON 103 3x", ic.resize((96, 96), Image.NEAREST)))
    font = ImageFont.truetype(FONT, 13)
    width, pad = 1480, 12
    x = y = pad
    row_h = 0
    placed = []
    for label, im in tiles:
        if x + im.width > width - pad:
            x, y = pad, y + row_h + pad
            row_h = 0
        placed.append((label, im, x, y))
        x += max(im.width, int(draw_font_width(font, label))) + pad
        row_h = max(row_h, im.height + 18)
    sheet = Image.new("RGB", (width, y + row_h + pad), (64, 64, 72))
    draw = ImageDraw.Draw(sheet)
    for label, im, x, y in placed:
        draw.text((x, y), label, fill=(255, 255, 255), font=font)
        sheet.paste(im, (x, y + 18))
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    sheet.save(out_path, optimize=False)
    print(out_path)


if __name__ == "__main__":
    main()
