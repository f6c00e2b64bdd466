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

# The crown's silhouette, top tip first, going down the right side and back up the left.
RIGHT = [(12, 0), (22, 14), (38, 38), (56, 64), (74, 90), (88, 112), (95, 131),
         (92, 150), (84, 170), (72, 192), (60, 212), (57, 224)]
LEFT = [(47, 224), (36, 207), (22, 188), (11, 166), (5, 140), (5, 118), (6, 88),
        (8, 56), (9, 24), (10, 6)]

BRANCHES = [
    [(52.5, 222), (52, 196), (50, 170), (47, 140), (42, 110), (33, 76), (22, 40), (14, 12)],
    [(51, 186), (38, 170), (22, 158)],
    [(50, 170), (64, 152), (80, 138)],
    [(47, 138), (30, 126), (16, 118)],
    [(46, 128), (62, 112), (76, 100)],
    [(40, 100), (24, 92)],
    [(37, 88), (50, 74), (58, 66)],
    [(30, 66), (18, 58)],
]


def _polyline(pts):
    return "M" + " L".join(f"{x},{y}" for x, y in pts)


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


def _clumps():
    """Leaf clumps on a jittered grid inside the silhouette, smaller towards the tip."""
    rng = Rng(7)
    poly = RIGHT + LEFT
    clumps = []
    y = 6.0
    while y < CROWN_BOTTOM - 6:
        r = 4.0 + 5.0 * min(1.0, y / 120.0)
        x = 4.0 + (r * 0.6 if int(y) % 2 else 0)
        while x < 98:
            cx = x + rng.uniform(-1.5, 1.5)
            cy = y + rng.uniform(-1.5, 1.5)
            if _inside(cx, cy, poly) and rng.next() % 9 != 0:  # a few gaps show branches
                clumps.append((cx, cy, r * rng.uniform(0.85, 1.15)))
            x += r * 1.35
        y += r * 1.05
    return clumps


def _crown_svg():
    poly = RIGHT + LEFT
    body = [f'<path d="{_polyline(poly)} Z" fill="#24681f"/>']
    for b in BRANCHES:
        body.append(f'<path d="{_polyline(b)}" fill="none" stroke="#6b4020" stroke-width="2.6" '
                    f'stroke-linecap="round" stroke-linejoin="round"/>')
        body.append(f'<path d="{_polyline(b)}" fill="none" stroke="#94602f" stroke-width="1.2" '
                    f'stroke-linecap="round" stroke-linejoin="round" transform="translate(-0.4,-0.3)"/>')
    defs = []
    for i, (cx, cy, r) in enumerate(_clumps()):
        defs.append(f'<clipPath id="c{i}"><circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}"/></clipPath>')
        body.append(f'<g clip-path="url(#c{i})">'
                    f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="#318a28"/>'
                    f'<circle cx="{cx - r * 0.18:.2f}" cy="{cy - r * 0.18:.2f}" r="{r * 0.8:.2f}" fill="#44a232"/>'
                    f'<circle cx="{cx - r * 0.35:.2f}" cy="{cy - r * 0.38:.2f}" r="{r * 0.52:.2f}" fill="#62bb3c"/>'
                    f'<circle cx="{cx - r * 0.45:.2f}" cy="{cy - r * 0.5:.2f}" r="{r * 0.25:.2f}" fill="#8fd64c"/>'
                    f'</g>')
    # Clip everything to the silhouette so that the outline stays clean.
    defs.append(f'<clipPath id="crown"><path d="{_polyline(poly)} Z"/></clipPath>')
    return svg_doc(W, H, f'<g clip-path="url(#crown)">{"".join(body)}</g>', "".join(defs))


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
    edge = mask & ~(~dilate(~mask, 1.0))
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
