"""The young tree that grows up from the bottom edge (SYOGAI1); the hanging one (SYOGAI2) is
the same picture turned by a half turn. The crown is painted as a vector drawing of leaf
clumps over a few brown branches; the trunk is laid down pixel by pixel so that it sits in
exactly the columns the game's hit box expects."""
import numpy as np

from kit import render_svg, svg_doc, sprite, hexrgb, dilate, Rng, WHITE

W, H = 100, 260
CROWN_BOTTOM = 221

PALETTE = [hexrgb(c) for c in (
    "#163f17",  # outline
    "#24681f",  # deep shade
    "#318a28",  # shade
    "#44a232",  # leaf
    "#62bb3c",  # lit leaf
    "#8fd64c",  # light
    "#c2ef78",  # sun catch
    "#3d2410",  # bark outline
    "#6b4020",  # bark shade
    "#94602f",  # bark
    "#bf8748",  # bark lit
)] + [WHITE]

# The crown's outline before its leafy scallops, top tip first, down the right side and
# back up the left. The scallops add a few pixels all round.
RIGHT = [(12, 0), (22, 16), (36, 38), (52, 62), (67, 86), (80, 108), (87, 128),
         (85, 148), (77, 170), (67, 190), (61, 204), (58, 214), (56, 223)]
LEFT = [(48, 223), (46, 214), (40, 204), (28, 190), (17, 168), (12, 144), (11, 120),
        (12, 90), (12, 58), (12, 28), (11, 6)]

BRANCHES = [
    [(52.5, 226), (52, 196), (50, 170), (47, 140), (42, 110), (34, 76), (24, 42), (15, 14)],
    [(51, 190), (38, 174), (24, 162)],
    [(50, 172), (64, 154), (78, 140)],
    [(47, 140), (30, 128), (17, 120)],
    [(46, 128), (62, 112), (76, 104)],
    [(41, 104), (24, 94)],
    [(38, 90), (50, 76), (58, 70)],
    [(31, 66), (19, 58)],
]

# Leaf colours by the side of the crown they are on: the light comes from the left.
TONES = {
    "lit": ("#318a28", "#62bb3c", "#8fd64c", "#c2ef78"),
    "mid": ("#24681f", "#44a232", "#62bb3c", "#8fd64c"),
    "shade": ("#24681f", "#318a28", "#44a232", "#62bb3c"),
}


def _polyline(pts):
    return "M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in pts)


def _inside(x, y, poly):
    inside = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


def _size_at(y):
    """Leaf masses grow from the slim tip to the full middle of the crown."""
    return 2.5 + 10.0 * min(1.0, y / 120.0)


def _scallops():
    """Round bumps along the outline, so that the edge reads as leaves, not a blade."""
    poly = RIGHT + LEFT
    bumps = []
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
        length = float(np.hypot(x2 - x1, y2 - y1))
        t = 0.0
        while t < length:
            x, y = x1 + (x2 - x1) * t / length, y1 + (y2 - y1) * t / length
            r = _size_at(y) * 0.62
            if 3 < y < 208:  # the tip stays slim, the base runs smoothly into the trunk
                bumps.append((x, y, r))
            t += max(2.0, r * 1.5)
    return bumps


def _clumps():
    """Leaf masses on a jittered grid inside the outline, a few left out so that branches
    show through."""
    rng = Rng(7)
    poly = RIGHT + LEFT
    clumps = []
    y = 5.0
    while y < CROWN_BOTTOM:
        r = _size_at(y)
        x = 8.0 + (r * 0.7 if int(y) % 2 else 0)
        while x < 94:
            cx = x + rng.uniform(-3.0, 3.0)
            cy = y + rng.uniform(-3.0, 3.0)
            # Leaf masses in tiers, with darker gaps between them where branches show.
            tier_gap = (cy + 0.45 * cx) % 46.0 < 6.0 and cy > 30
            if _inside(cx, cy, poly) and rng.next() % 6 != 0 and not tier_gap:
                clumps.append((cx, cy, r * rng.uniform(0.75, 1.2)))
            x += r * 1.45
        y += r * 1.1
    return clumps


def _clump(cx, cy, r, tones):
    deep, leaf, lit, sun = tones
    return (f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="{deep}"/>'
            f'<circle cx="{cx - r * 0.14:.2f}" cy="{cy - r * 0.16:.2f}" r="{r * 0.82:.2f}" fill="{leaf}"/>'
            f'<circle cx="{cx - r * 0.34:.2f}" cy="{cy - r * 0.38:.2f}" r="{r * 0.46:.2f}" fill="{lit}"/>'
            f'<circle cx="{cx - r * 0.44:.2f}" cy="{cy - r * 0.5:.2f}" r="{r * 0.2:.2f}" fill="{sun}"/>')


def _tone(x):
    return TONES["lit"] if x < 38 else TONES["mid"] if x < 64 else TONES["shade"]


def _crown_svg():
    poly = RIGHT + LEFT
    outline = f'<path d="{_polyline(poly)} Z"/>' + "".join(
        f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{r:.2f}"/>' for x, y, r in _scallops())
    body = [f'<path d="{_polyline(poly)} Z" fill="#1d5a1c"/>']
    body += [f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{r:.2f}" fill="#1d5a1c"/>' for x, y, r in _scallops()]
    for b in BRANCHES:
        body.append(f'<path d="{_polyline(b)}" fill="none" stroke="#6b4020" stroke-width="2.6" '
                    f'stroke-linecap="round" stroke-linejoin="round"/>')
        body.append(f'<path d="{_polyline(b)}" fill="none" stroke="#94602f" stroke-width="1.1" '
                    f'stroke-linecap="round" stroke-linejoin="round" transform="translate(-0.5,-0.3)"/>')
    for x, y, r in _scallops():
        body.append(_clump(x, y, r * 1.05, _tone(x)))
    for x, y, r in _clumps():
        body.append(_clump(x, y, r, _tone(x)))
    defs = f'<clipPath id="crown">{outline}</clipPath>'
    return svg_doc(W, H, f'<g clip-path="url(#crown)">{"".join(body)}</g>', defs)


def _nearest(img, palette):
    from kit import nearest
    pal = np.asarray(palette, dtype=np.uint8)
    return pal[nearest(img, palette)]


def syogai1():
    rgb, alpha = render_svg(_crown_svg(), W, H)
    img, mask = sprite(rgb, alpha)
    mask[CROWN_BOTTOM + 1:, :] = False
    # The tip: exactly four pixels in the top row.
    mask[0, :] = False
    mask[0, 10:14] = True
    img = _nearest(img, PALETTE[:-1])
    # A dark outline one pixel wide all round the crown.
    edge = mask & dilate(~mask, 1.0)
    img[edge] = hexrgb("#163f17")
    # The trunk, lit from the left; one pixel wider where it enters the crown.
    bark = [hexrgb(c) for c in ("#bf8748", "#94602f", "#94602f", "#6b4020", "#6b4020", "#3d2410")]
    for y in range(CROWN_BOTTOM + 1, H):
        for i, x in enumerate(range(50, 56)):
            img[y, x] = bark[i]
            mask[y, x] = True
    for y in range(CROWN_BOTTOM + 1, CROWN_BOTTOM + 4):
        img[y, 49] = hexrgb("#3d2410")
        mask[y, 49] = True
    # Crown rows just above the trunk get a bark-coloured base where they meet.
    img[~mask] = WHITE
    return img, mask, PALETTE


def syogai2(tree1):
    img, mask, palette = tree1
    return img[::-1, ::-1].copy(), mask[::-1, ::-1].copy(), palette
