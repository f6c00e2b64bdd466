"""The game's scrolling background (BACK): a soft field of greens, stretched sideways as if
rushing past, painted on a cylinder so that column 959 runs on into column 0."""
import numpy as np

from kit import hexrgb, Rng

W, H = 960, 360

STOPS = [  # value -> colour, from the deep blotches to the pale band
    (0.00, "#4f9a42"),
    (0.25, "#66ab4c"),
    (0.45, "#82bf5a"),
    (0.65, "#a2d06a"),
    (0.82, "#c4e288"),
    (1.00, "#e8f4b0"),
]


def _gauss(d, s):
    return np.exp(-0.5 * (d / s) ** 2)


def _field(seed, count, sx_range, sy_range, amp_range):
    rng = Rng(seed)
    v = np.zeros((H, W))
    xs = np.arange(W)
    ys = np.arange(H)
    for _ in range(count):
        cx, cy = rng.uniform(0, W), rng.uniform(-20, H + 20)
        sx, sy = rng.uniform(*sx_range), rng.uniform(*sy_range)
        amp = rng.uniform(*amp_range)
        dx = (xs - cx + W / 2) % W - W / 2  # distance around the cylinder
        v += amp * np.outer(_gauss(ys - cy, sy), _gauss(dx, sx))
    return v


def _ramp(v):
    pos = np.array([p for p, _ in STOPS])
    cols = np.array([hexrgb(c) for _, c in STOPS], dtype=np.float64)
    out = np.empty(v.shape + (3,))
    for k in range(3):
        out[..., k] = np.interp(v, pos, cols[:, k])
    return out


def back():
    big = _field(11, 140, (40, 90), (18, 40), (-0.5, 0.5))
    small = _field(23, 260, (14, 34), (6, 14), (-0.22, 0.22))
    streaks = _field(37, 420, (40, 110), (1.5, 4), (-0.09, 0.09))  # blurred by speed
    v = 0.42 + big + small + streaks
    dx = (np.arange(W) + W / 2) % W - W / 2  # distance from the join at column 0
    v += 0.55 * _gauss(dx, 38)[None, :] * (0.85 + 0.15 * np.sin(np.arange(H) / 23.0))[:, None]
    # Blotches, not a smooth haze: ease the values towards a few soft plateaus.
    steps = 6.0
    q = np.floor(v * steps) / steps
    frac = v * steps - np.floor(v * steps)
    v = q + (frac ** 3 * (10 - 15 * frac + 6 * frac * frac)) / steps
    rgb = _ramp(np.clip(v, 0.0, 1.0))
    return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
