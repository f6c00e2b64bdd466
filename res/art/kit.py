"""Shared tools of the art pipeline: render SVG drawn in picture pixels, reduce it, cut the
hard mask, and quantise colours to the stored form."""
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

WHITE = (255, 255, 255)
SUPERSAMPLE = 4


def render_svg(svg, width, height, scale=SUPERSAMPLE):
    """Renders an SVG whose viewBox is the picture in pixels at scale x, then box-filters it
    down. Returns (rgb float HxWx3, alpha float HxW), colour not premultiplied."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.svg")
        png = os.path.join(tmp, "out.png")
        with open(src, "w", encoding="utf-8") as f:
            f.write(svg)
        subprocess.run(["rsvg-convert", "-w", str(width * scale), "-h", str(height * scale),
                        "-o", png, src], check=True)
        big = np.asarray(Image.open(png).convert("RGBA"), dtype=np.float64) / 255.0
    return reduce(big, scale)


def reduce(big, scale):
    h, w = big.shape[0] // scale, big.shape[1] // scale
    a = big[..., 3]
    pre = big[..., :3] * a[..., None]
    a_small = a.reshape(h, scale, w, scale).mean(axis=(1, 3))
    pre_small = pre.reshape(h, scale, w, scale, 3).mean(axis=(1, 3))
    rgb = np.where(a_small[..., None] > 0, pre_small / np.maximum(a_small[..., None], 1e-9), 1.0)
    return rgb, a_small


def svg_doc(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">'
            f'<defs>{defs}</defs>{body}</svg>')


def to_bytes(rgb):
    return np.clip(np.rint(rgb * 255.0), 0, 255).astype(np.uint8)


def sprite(rgb, alpha, threshold=0.5):
    """Hard mask from coverage, and the image white wherever the mask is transparent."""
    mask = alpha >= threshold
    img = to_bytes(rgb)
    img[~mask] = WHITE
    return img, mask


def nearest(img, palette):
    """Index of the nearest palette colour for every pixel (no dithering)."""
    pal = np.asarray(palette, dtype=np.int32)
    flat = img.reshape(-1, 3).astype(np.int32)
    out = np.empty(flat.shape[0], dtype=np.int32)
    step = 65536
    for i in range(0, flat.shape[0], step):
        d = ((flat[i:i + step, None, :] - pal[None, :, :]) ** 2).sum(axis=2)
        out[i:i + step] = d.argmin(axis=1)
    return out.reshape(img.shape[:2])


def median_cut(img, mask, count):
    """A palette of at most count colours for the opaque pixels, white always included."""
    pixels = img[mask] if mask is not None else img.reshape(-1, 3)
    strip = Image.fromarray(pixels.reshape(1, -1, 3).astype(np.uint8), "RGB")
    q = strip.quantize(colors=count - 1, method=Image.Quantize.MEDIANCUT,
                       dither=Image.Dither.NONE)
    pal = q.getpalette()[: 3 * (count - 1)]
    colours = sorted({tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)})
    if WHITE not in colours:
        colours.append(WHITE)
    return sorted(colours)


def dilate(mask, radius):
    """Binary dilation by a disc of the given radius, in picture pixels."""
    r = int(np.ceil(radius))
    out = np.zeros_like(mask)
    h, w = mask.shape
    padded = np.pad(mask, r)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= radius * radius:
                out |= padded[r + dy:r + dy + h, r + dx:r + dx + w]
    return out


def shift(mask, dx, dy):
    out = np.zeros_like(mask)
    h, w = mask.shape
    ys = slice(max(dy, 0), h + min(dy, 0))
    xs = slice(max(dx, 0), w + min(dx, 0))
    ys2 = slice(max(-dy, 0), h + min(-dy, 0))
    xs2 = slice(max(-dx, 0), w + min(-dx, 0))
    out[ys, xs] = mask[ys2, xs2]
    return out


def hexrgb(s):
    s = s.lstrip("#")
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


class Rng:
    """A small xorshift generator, so the pictures never depend on a library's random stream."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def uniform(self, lo, hi):
        return lo + (hi - lo) * (self.next() / 4294967296.0)

    def choice(self, seq):
        return seq[self.next() % len(seq)]
