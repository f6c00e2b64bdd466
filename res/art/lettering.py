"""The lettering: logo, caption, the two labels, the digits and the level-up banner.
Glyph shapes come from free fonts (see README); the outlines and tones are cut at the
picture's own size so that every ring is exactly as wide as intended."""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from kit import dilate, shift, hexrgb, WHITE

FONTS = {
    "brush": "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf",
    "fat": "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf",
    "heavy": "/usr/share/fonts/opentype/mplus/Mplus1-Black.otf",
    "slanted": "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
}
SCALE = 8


def glyph_coverage(text, font, size=200):
    """The text rendered large, cropped to its ink: float coverage 0..1."""
    f = ImageFont.truetype(FONTS[font], size)
    left, top, right, bottom = f.getbbox(text)
    im = Image.new("L", (right - left + 40, bottom - top + 40), 0)
    ImageDraw.Draw(im).text((20 - left, 20 - top), text, font=f, fill=255)
    box = im.getbbox()
    return im.crop(box)


def fit(cov, box_w, box_h, stretch=False, angle=0.0):
    """Scales (and turns) the coverage to fit box_w x box_h picture pixels; returns a bool
    glyph mask of exactly that size, centred."""
    if angle:
        cov = cov.rotate(angle, resample=Image.BICUBIC, expand=True)
        cov = cov.crop(cov.getbbox())
    w, h = cov.size
    if stretch:
        tw, th = box_w, box_h
    else:
        s = min(box_w / w, box_h / h)
        tw, th = max(1, round(w * s)), max(1, round(h * s))
    big = cov.resize((tw * SCALE, th * SCALE), Image.LANCZOS)
    small = np.asarray(big, dtype=np.float64).reshape(th, SCALE, tw, SCALE).mean(axis=(1, 3))
    glyph = small >= 110.0
    out = np.zeros((box_h, box_w), dtype=bool)
    oy, ox = (box_h - th) // 2, (box_w - tw) // 2
    out[oy:oy + th, ox:ox + tw] = glyph
    return out


def place(canvas, glyph, x, y):
    h, w = glyph.shape
    canvas[y:y + h, x:x + w] |= glyph


def paint(layers, shape):
    """layers: (bool mask, colour) from the bottom up. Returns image and mask."""
    img = np.full(shape + (3,), 255, dtype=np.uint8)
    mask = np.zeros(shape, dtype=bool)
    for m, colour in layers:
        img[m] = colour
        mask |= m
    img[~mask] = WHITE
    return img, mask


def title():
    """The logo: orange brush letters with a pale highlight and a broad white border."""
    w, h = 293, 162
    letters = np.zeros((h, w), dtype=bool)
    place(letters, fit(glyph_coverage("Kippel", "brush"), 124, 66, angle=4), 16, 16)
    place(letters, fit(glyph_coverage("Dash!!", "brush"), 244, 100, angle=10), 36, 52)
    letters = dilate(letters, 2.0)  # heavier strokes than the font's own
    border = dilate(letters, 7.5)
    highlight = letters & ~shift(letters, 3, 3)
    orange, pale = hexrgb("#f4780a"), hexrgb("#ffc067")
    return paint([(border, WHITE), (letters, orange), (highlight & letters, pale)], (h, w))


def outlined(glyphs, rings, face, face_light=None):
    """Lettering with rings outward from the face: rings = [(width, colour), ...] inner first.
    face_light tints the upper half of each stroke for a top light."""
    layers = []
    grown = glyphs
    masks = []
    for width, colour in rings:
        grown = dilate(grown, width + 0.5 if width >= 1 else width)
        masks.append((grown.copy(), colour))
    for m, colour in reversed(masks):
        layers.append((m, colour))
    layers.append((glyphs, face))
    if face_light is not None:
        layers.append((glyphs & ~shift(glyphs, 0, -3), face_light[1]))
        layers.append((glyphs & ~shift(glyphs, 0, 2), face_light[0]))
    return layers


def push_any_key():
    w, h = 239, 39
    glyphs = np.zeros((h, w), dtype=bool)
    place(glyphs, fit(glyph_coverage("Push Any Key", "fat"), 229, 29, stretch=True), 5, 5)
    layers = outlined(glyphs, [(1, hexrgb("#ff8a1c")), (2, hexrgb("#8c1208"))],
                      hexrgb("#ffe02e"), (hexrgb("#fff59a"), hexrgb("#ffc21e")))
    return paint(layers, (h, w))


LABEL_RINGS = [(1, hexrgb("#a6f07c")), (1, hexrgb("#ffe81a"))]
LABEL_FACE = hexrgb("#2450d8")
LABEL_TONES = (hexrgb("#5c8cff"), hexrgb("#14328e"))


def label(text, w, h):
    glyphs = np.zeros((h, w), dtype=bool)
    place(glyphs, fit(glyph_coverage(text, "heavy"), w - 4, h - 4, stretch=True), 2, 2)
    return paint(outlined(glyphs, LABEL_RINGS, LABEL_FACE, LABEL_TONES), (h, w))


def hiscore():
    return label("HISCORE:", 104, 22)


def score():
    return label("SCORE:", 79, 19)


def replay_mark():
    """The corner mark of a replay being watched, lettered like the score's label."""
    return label("REPLAY", 72, 19)


def number():
    """Digits 0-9, each centred in its own 15-pixel cell; the rings stay inside the cell."""
    w, h, cell = 150, 21, 15
    glyphs = np.zeros((h, w), dtype=bool)
    covs = [glyph_coverage(str(d), "heavy") for d in range(10)]
    ref_h = max(c.size[1] for c in covs)
    ref_w = max(c.size[0] for c in covs)
    for d, cov in enumerate(covs):
        # One scale for every digit, so a narrow 1 stays narrow.
        # Strokes in columns 2-11 and rings out to 0-13: the last column stays clear, so
        # that neighbouring digits of a readout never run together.
        gw = max(1, round(10 * cov.size[0] / ref_w))
        gh = max(1, round(17 * cov.size[1] / ref_h))
        g = fit(cov, gw, gh, stretch=True)
        place(glyphs, g, d * cell + 2 + (10 - gw) // 2, 2 + (17 - gh))
    img, mask = paint(outlined(glyphs, LABEL_RINGS, LABEL_FACE, LABEL_TONES), (h, w))
    return img, mask


def levelup():
    """Plain slanted letters, red on white, two colours only."""
    w, h = 150, 32
    glyphs = np.zeros((h, w), dtype=bool)
    place(glyphs, fit(glyph_coverage("Level UP!!", "slanted"), 137, 20), 6, 6)
    img = np.full((h, w, 3), 255, dtype=np.uint8)
    img[glyphs] = (255, 0, 0)
    return img, glyphs


def paused():
    """The word over a paused game's dimmed frame, in the caption's colours."""
    w, h = 190, 56
    glyphs = np.zeros((h, w), dtype=bool)
    place(glyphs, fit(glyph_coverage("Paused", "fat"), 176, 42), 7, 7)
    layers = outlined(glyphs, [(1, hexrgb("#ff8a1c")), (2, hexrgb("#8c1208"))],
                      hexrgb("#ffe02e"), (hexrgb("#fff59a"), hexrgb("#ffc21e")))
    return paint(layers, (h, w))


def go_on():
    """The key that goes on, under the word, in the labels' style."""
    return label("P to go on", 150, 24)
