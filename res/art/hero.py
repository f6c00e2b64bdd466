"""Kippel, the heroine, in every picture she appears in: the two side-view flying frames,
the title picture, the ouch picture and the icon. One palette and one set of shapes for her
hair, dress and wings, so that she is the same girl everywhere."""
import numpy as np

from kit import render_svg, svg_doc, sprite, hexrgb, median_cut, Rng, WHITE

# Her colours: pink bob hair, a blue dress with a white collar, red shoes, pale glassy wings.
C = {
    "line": "#3b1d35",
    "skin": "#ffdcc2", "skin_shade": "#f2b28e", "blush": "#ff9a9a",
    "hair": "#f0559a", "hair_shade": "#b8306f", "hair_light": "#ff9ccb",
    "dress": "#2f7fe0", "dress_shade": "#1c4fa6", "dress_light": "#74b4ff",
    "collar": "#ffffff", "shoe": "#d8283a", "sock": "#ffffff",
    "eye": "#27306e", "eye_light": "#ffffff", "mouth": "#a8283c", "tongue": "#ff7b8a",
    "wing": "#e4f7ff", "wing_shade": "#b3def5", "wing_line": "#5d9bd0", "tear": "#8fd3ff",
}


def _p(d, fill, line=True, width=1.0, extra="", colour=None):
    stroke = f' stroke="{colour or C["line"]}" stroke-width="{width}" stroke-linejoin="round"' if line else ""
    return f'<path d="{d}" fill="{fill}"{stroke} {extra}/>'


# ---------------------------------------------------------------- side view, 100 x 66

def _limb(points, colour, width):
    """A limb as a round-capped stroke over a slightly wider one in the outline colour."""
    d = "M" + " L".join(f"{x},{y}" for x, y in points)
    common = 'fill="none" stroke-linecap="round" stroke-linejoin="round"'
    return (f'<path d="{d}" {common} stroke="{C["line"]}" stroke-width="{width + 1.6}"/>'
            f'<path d="{d}" {common} stroke="{colour}" stroke-width="{width}"/>')


def _lobe(root, tip, width, fill, vein=True):
    """One rounded lobe of a glassy wing, from its root at the shoulder to its tip."""
    (x0, y0), (x1, y1) = root, tip
    length = float(np.hypot(x1 - x0, y1 - y0))
    angle = float(np.degrees(np.arctan2(y1 - y0, x1 - x0)))
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    rot = f'transform="rotate({angle:.2f} {cx:.2f} {cy:.2f})"'
    out = (f'<ellipse cx="{cx:.2f}" cy="{cy:.2f}" rx="{length / 2:.2f}" ry="{width / 2:.2f}" {rot} '
           f'fill="{fill}" stroke="{C["wing_line"]}" stroke-width="1"/>')
    if vein:
        out += (f'<ellipse cx="{cx - (x1 - x0) * 0.08:.2f}" cy="{cy - (y1 - y0) * 0.08:.2f}" '
                f'rx="{length * 0.3:.2f}" ry="{width * 0.2:.2f}" {rot} fill="#ffffff"/>'
                f'<path d="M{x0},{y0} L{x0 + (x1 - x0) * 0.85:.2f},{y0 + (y1 - y0) * 0.85:.2f}" '
                f'stroke="{C["wing_shade"]}" stroke-width="0.9" stroke-linecap="round"/>')
    return out


# The wing lobes, as (root, tip, width): raised high above the back, or lowered and swept
# back along it. The far wing shows a little behind and beyond the near one.
WINGS = {
    True: [((63, 39), (50, 5.2), 14.0), ((61, 40), (38, 14.5), 10.0)],
    False: [((64, 37), (33, 21.5), 11.0), ((62, 39), (35, 33.5), 7.5)],
}


def _side_wing(raised, far):
    lobes = WINGS[raised]
    if far:
        dx, dy = (7, -1.2) if raised else (5, -3.6)
        return "".join(_lobe((r[0] + dx, r[1] + dy), (t[0] + dx, t[1] + dy), w * 0.85,
                             C["wing_shade"], vein=False) for r, t, w in lobes)
    return "".join(_lobe(r, t, w, C["wing"]) for r, t, w in reversed(lobes))


def _side_legs():
    return "".join([
        # far leg, higher and in shade; near leg trailing lower
        _limb([(50, 47), (40, 45.2), (29.5, 45.6)], C["skin_shade"], 3.4),
        _limb([(29.5, 45.6), (31.5, 45.6)], C["sock"], 3.0),
        _p("M29,43.6 L25,43.6 C22.6,43.8 21.3,45.4 21.6,46.8 C21.9,48 23.6,48.4 25.6,48.2 "
           "L29.2,47.8 Z", C["shoe"]),
        _limb([(51, 52), (40, 54.4), (30.5, 54.6)], C["skin"], 3.6),
        _limb([(30.5, 54.6), (32.5, 54.6)], C["sock"], 3.2),
        _p("M30,52.4 L26,52.5 C23.6,52.7 22.4,54.4 22.7,55.7 C23,56.9 24.8,57.3 26.8,57.1 "
           "L30.2,56.8 Z", C["shoe"]),
    ])


def _side_body(flutter):
    hem = 63.2 if flutter else 61.2
    return "".join([
        # skirt, flaring back and down; its hem flutters with the wing beat
        _p(f"M70,44 C64,43 56,43.5 48,46 C45,49 45,53 46.5,56 C52,{hem - 1} 58,{hem} 63,{hem - 0.4} "
           f"C68,{hem - 2} 72,54 73,50 Z", C["dress"]),
        _p(f"M48,52 C50,55 54,57 57,{hem - 1.4} C60,{hem - 0.8} 63,{hem - 0.9} 66,{hem - 2.2} "
           f"C61,{hem - 3.2} 55,{hem - 4} 49.5,50.5 Z", C["dress_shade"], line=False),
        _p("M52,46 C58,44.6 64,44.2 69,44.8 C66,46 60,46.5 54,47.4 Z", C["dress_light"], line=False),
        # torso and collar
        _p("M60,38.5 C66,37 74,37.5 79,40.5 C80,44 78,47.5 74,49 C68,50 62,49 58,47 "
           "C56.5,44 57.5,40.5 60,38.5 Z", C["dress"]),
        _p("M70,38 C73,37.5 77,38.6 79,40.5 C77,42.5 73,42.6 70,41.2 Z", C["collar"], width=0.8),
    ])


def _side_arm():
    return "".join([
        _p("M74,44.6 C80,44.3 87,44.6 92,45 L92.4,50.6 C86,51 80,51.2 74.5,51 Z", C["skin"]),
        _p("M91.2,44.2 C94.5,44 97.7,45.6 97.7,48.3 C97.7,51 94.4,52.8 91.4,52.4 "
           "C89.8,51.2 89.4,45.6 91.2,44.2 Z", C["skin"]),
        _p("M93.3,45.8 C94.6,46.4 95.2,47.6 94.8,49", "none", width=0.6),
        _p("M71.5,43 C74.5,42 77.8,43.3 78.6,46.3 C79,49.6 76.6,51.9 73.6,51.8 "
           "C70.8,51.4 69.7,48.6 69.9,46.2 C70.1,44.6 70.6,43.6 71.5,43 Z", C["dress_light"], width=0.9),
    ])


def _side_head():
    return "".join([
        # hair behind the head, swept back by the wind
        _p("M70,21 C64,21 59,24.5 58.4,29 C62,28.6 63.5,29.6 64,31 C60.5,32.6 59.4,35.5 60.2,38.6 "
           "C63,37 66,37.6 68,39.5 L74,34 Z", C["hair_shade"]),
        # face
        _p("M73,22 C82,19.5 92,22.5 94.6,30.5 C95.6,34 95,36.5 93.6,38.6 C92.5,41.8 89.5,44.6 "
           "84.5,45.4 C79,46.2 73.6,43.6 71,39.4 C68.6,35 68.6,26.5 73,22 Z", C["skin"]),
        # bob hair with bangs over the brow, a tuft on top
        _p("M66,29 C65.5,20.5 72,15.4 80,15.4 C86.5,15.4 92.2,18.6 94.2,24.2 C94.8,26 94.6,27.2 "
           "93.8,28.2 C91.4,26.2 88.4,26.6 86.8,28.4 C86.2,26.2 84.4,25.2 82.4,25.6 "
           "C82.4,29 80.4,31.4 78,32.6 C78.8,35.4 78.2,39 76,41.4 C73.8,40.6 72.6,39 72.2,37.2 "
           "C70.4,38.6 68.6,38.8 67,38.4 C67.6,35.4 67.4,32 66,29 Z", C["hair"]),
        _p("M70,21.2 C73,18 78,17 82.6,17.6 C78.2,18.8 74.6,21 72.6,24.4 Z",
           C["hair_light"], line=False),
        _p("M79.4,16.6 C79.8,15.8 80.8,15.5 82.4,15.6 C81.6,16.1 81.4,16.5 81.6,17", "none",
           width=0.9, extra=f'stroke-linecap="round"'),
    ])


def _side_face():
    """The face, set pixel by pixel at the frame's own size so that it reads at 1x."""
    line, eye, light = hexrgb(C["line"]), hexrgb(C["eye"]), hexrgb(C["eye_light"])
    blush, mouth = hexrgb(C["blush"]), hexrgb(C["mouth"])
    return [
        # eye: a tall dark oval with a highlight, lash on top
        ((87, 29), line), ((88, 29), line), ((89, 29), line), ((90, 29), line),
        ((87, 30), eye), ((88, 30), eye), ((89, 30), light), ((90, 30), eye),
        ((87, 31), eye), ((88, 31), eye), ((89, 31), eye), ((90, 31), eye),
        ((87, 32), eye), ((88, 32), eye), ((89, 32), eye), ((90, 32), eye),
        ((88, 33), eye), ((89, 33), eye),
        ((86, 28), line), ((91, 30), line),
        # eyebrow
        ((87, 27), hexrgb(C["hair_shade"])), ((88, 26), hexrgb(C["hair_shade"])),
        ((89, 26), hexrgb(C["hair_shade"])),
        # cheek and smile
        ((85, 35), blush), ((86, 35), blush), ((87, 35), blush),
        ((90, 39), mouth), ((91, 39), mouth), ((92, 38), mouth), ((89, 38), mouth),
    ]


def _side_frame(raised):
    body = "".join([
        _side_wing(raised, far=True),
        _side_legs(),
        _side_body(flutter=raised),
        _side_wing(raised, far=False) if not raised else "",
        _side_head(),
        _side_arm(),
        _side_wing(raised, far=False) if raised else "",
    ])
    rgb, alpha = render_svg(svg_doc(100, 66, body), 100, 66)
    img, mask = sprite(rgb, alpha)
    for (x, y), colour in _side_face():
        img[y, x] = colour
    return img, mask


LEGS = (slice(42, 58), slice(21, 48))  # rows 42-57, columns 21-47


def kippel_frames():
    k1 = _side_frame(raised=True)
    k2 = _side_frame(raised=False)
    # One pair of legs for both frames, pixel for pixel.
    k2[0][LEGS] = k1[0][LEGS]
    k2[1][LEGS] = k1[1][LEGS]
    # One colour table for both, so that the shared legs keep the same colours too.
    both = np.concatenate([k1[0], k2[0]])
    palette = median_cut(both, np.concatenate([k1[1], k2[1]]), 256)
    return k1 + (palette,), k2 + (palette,)


# ---------------------------------------------------------------- front view

def _front_head(cx, cy, r, mood):
    """Her head from the front: pink bob with bangs and a tuft, big eyes. mood is "grin"
    (the title and the icon) or "ouch" (eyes squeezed shut, crying)."""
    s = r / 50.0

    def P(x, y):
        return f"{cx + x * s:.2f},{cy + y * s:.2f}"

    lw = max(0.8, 2.2 * s)
    out = []
    # back hair
    out.append(_p(f"M{P(-52,-6)} C{P(-58,30)} {P(-50,52)} {P(-36,60)} L{P(36,60)} "
                  f"C{P(50,52)} {P(58,30)} {P(52,-6)} C{P(52,-40)} {P(28,-58)} {P(0,-58)} "
                  f"C{P(-28,-58)} {P(-52,-40)} {P(-52,-6)} Z", C["hair_shade"], width=lw))
    # face
    out.append(_p(f"M{P(-42,-10)} C{P(-44,26)} {P(-26,50)} {P(0,52)} C{P(26,50)} {P(44,26)} "
                  f"{P(42,-10)} Z", C["skin"], width=lw))
    # fringe and crown
    out.append(_p(f"M{P(-54,8)} C{P(-60,-40)} {P(-26,-58)} {P(0,-58)} C{P(26,-58)} {P(60,-40)} "
                  f"{P(54,8)} C{P(48,2)} {P(44,-6)} {P(40,-16)} C{P(34,-6)} {P(26,-2)} {P(18,-4)} "
                  f"C{P(16,-12)} {P(12,-18)} {P(8,-22)} C{P(2,-12)} {P(-8,-6)} {P(-18,-6)} "
                  f"C{P(-20,-14)} {P(-24,-20)} {P(-28,-22)} C{P(-32,-10)} {P(-40,-2)} {P(-46,0)} "
                  f"C{P(-48,2)} {P(-52,6)} {P(-54,8)} Z", C["hair"], width=lw))
    out.append(_p(f"M{P(-36,-40)} C{P(-26,-50)} {P(-10,-54)} {P(4,-52)} C{P(-10,-48)} {P(-24,-42)} "
                  f"{P(-30,-30)} Z", C["hair_light"], line=False))
    out.append(_p(f"M{P(-2,-57)} C{P(-4,-68)} {P(4,-76)} {P(14,-76)} C{P(8,-70)} {P(6,-64)} "
                  f"{P(8,-57)}", "none", width=lw * 1.2))
    # side locks
    for sgn in (-1, 1):
        out.append(_p(f"M{P(sgn*42,-6)} C{P(sgn*48,14)} {P(sgn*46,34)} {P(sgn*40,46)} "
                      f"C{P(sgn*36,30)} {P(sgn*36,12)} {P(sgn*38,-4)} Z", C["hair"], width=lw))
    # cheeks
    for sgn in (-1, 1):
        out.append(f'<ellipse cx="{cx + sgn*26*s:.2f}" cy="{cy + 24*s:.2f}" rx="{8*s:.2f}" '
                   f'ry="{4.5*s:.2f}" fill="{C["blush"]}"/>')
    if mood == "grin":
        for sgn in (-1, 1):
            ex = cx + sgn * 18 * s
            out.append(f'<ellipse cx="{ex:.2f}" cy="{cy + 8*s:.2f}" rx="{7.5*s:.2f}" ry="{11*s:.2f}" '
                       f'fill="{C["eye"]}" stroke="{C["line"]}" stroke-width="{lw:.2f}"/>')
            out.append(f'<ellipse cx="{ex + 2.5*s:.2f}" cy="{cy + 3.5*s:.2f}" rx="{2.8*s:.2f}" '
                       f'ry="{3.6*s:.2f}" fill="{C["eye_light"]}"/>')
            out.append(_p(f"M{P(sgn*8,-10)} C{P(sgn*14,-15)} {P(sgn*22,-15)} {P(sgn*28,-11)}",
                          "none", width=lw * 1.1))
        out.append(_p(f"M{P(-16,28)} C{P(-8,31)} {P(8,31)} {P(16,28)} C{P(12,42)} {P(-12,42)} "
                      f"{P(-16,28)} Z", C["mouth"], width=lw))
        out.append(_p(f"M{P(-14,29)} C{P(-6,31.5)} {P(6,31.5)} {P(14,29)} L{P(13,32.5)} "
                      f"C{P(5,34.5)} {P(-5,34.5)} {P(-13,32.5)} Z", "#ffffff", line=False))
    else:
        for sgn in (-1, 1):
            ex = cx + sgn * 18 * s
            out.append(_p(f"M{P(sgn*8,4)} L{P(sgn*26,10)} L{P(sgn*10,16)}", "none",
                          width=lw * 1.5, extra='stroke-linecap="round"'))
            # tears
            out.append(_p(f"M{P(sgn*22,16)} C{P(sgn*30,26)} {P(sgn*34,40)} {P(sgn*30,48)} "
                          f"C{P(sgn*24,44)} {P(sgn*22,30)} {P(sgn*18,18)} Z", C["tear"],
                          width=lw * 0.7, colour=C["wing_line"]))
            out.append(_p(f"M{P(sgn*6,-12)} C{P(sgn*14,-8)} {P(sgn*22,-10)} {P(sgn*28,-16)}",
                          "none", width=lw * 1.1))
        out.append(_p(f"M{P(-12,34)} C{P(-6,26)} {P(6,26)} {P(12,34)} C{P(8,42)} {P(-8,42)} "
                      f"{P(-12,34)} Z", C["mouth"], width=lw))
        out.append(_p(f"M{P(-7,39)} C{P(-3,36)} {P(3,36)} {P(7,39)} C{P(4,41)} {P(-4,41)} "
                      f"{P(-7,39)} Z", C["tongue"], line=False))
    return "".join(out)


def _fist(cx, cy, r, facing):
    s = r / 20.0

    def P(x, y):
        return f"{cx + x * s * facing:.2f},{cy + y * s:.2f}"

    lw = max(1.0, 2.0 * s)
    return "".join([
        _p(f"M{P(-18,-8)} C{P(-18,-20)} {P(14,-22)} {P(18,-10)} C{P(22,4)} {P(16,20)} {P(0,20)} "
           f"C{P(-14,20)} {P(-20,8)} {P(-18,-8)} Z", C["skin"], width=lw),
        _p(f"M{P(-10,-16)} C{P(-8,-6)} {P(-8,2)} {P(-10,6)} M{P(0,-18)} C{P(2,-8)} {P(2,0)} "
           f"{P(0,6)} M{P(9,-16)} C{P(11,-8)} {P(11,0)} {P(9,5)}", "none", width=lw * 0.8),
        _p(f"M{P(-14,8)} C{P(-6,4)} {P(6,6)} {P(10,14)}", "none", width=lw * 0.8),
        _p(f"M{P(-10,14)} C{P(-4,18)} {P(6,18)} {P(12,12)} C{P(8,22)} {P(-6,22)} {P(-10,14)} Z",
           C["skin_shade"], line=False),
    ])


def _front_wing(root_x, root_y, span, sgn, lift, fill):
    """A wing spread sideways from the shoulder blades; sgn = -1 to the left, +1 to the right."""
    def P(x, y):
        return f"{root_x + sgn * x * span:.2f},{root_y + y * span:.2f}"

    d = (f"M{P(0,0)} C{P(0.25,-0.35 - lift)} {P(0.7,-0.55 - lift)} {P(1.0,-0.5 - lift)} "
         f"C{P(0.92,-0.3 - lift)} {P(0.95,-0.15)} {P(0.85,0.0)} C{P(0.92,0.1)} {P(0.9,0.22)} "
         f"{P(0.75,0.3)} C{P(0.72,0.38)} {P(0.6,0.45)} {P(0.45,0.42)} C{P(0.3,0.4)} "
         f"{P(0.1,0.25)} {P(0,0.1)} Z")
    veins = (f"M{P(0.05,0.02)} C{P(0.3,-0.2 - lift)} {P(0.6,-0.35 - lift)} {P(0.95,-0.45 - lift)} "
             f"M{P(0.05,0.05)} C{P(0.35,0.0)} {P(0.6,0.05)} {P(0.85,0.02)} "
             f"M{P(0.05,0.08)} C{P(0.3,0.2)} {P(0.5,0.3)} {P(0.7,0.3)}")
    w = max(1.0, span / 60)
    return (f'<path d="{d}" fill="{fill}" stroke="{C["wing_line"]}" stroke-width="{w * 1.6:.2f}" '
            f'stroke-linejoin="round"/>'
            f'<path d="{veins}" fill="none" stroke="{C["wing_shade"]}" stroke-width="{w * 1.4:.2f}"/>')


def _forest(width, height, cx, cy, seed):
    """A green forest rushing towards the viewer: trunks and foliage blurred by speed,
    streaked by lines that radiate from the centre."""
    rng = Rng(seed)
    parts = [f'<rect width="{width}" height="{height}" fill="url(#sky)"/>']
    blurred = []
    for _ in range(70):
        x, y = rng.uniform(-20, width + 20), rng.uniform(-20, height + 20)
        r = rng.uniform(24, 64)
        col = rng.choice(["#1d5a26", "#2a7431", "#3b8c3a", "#256a2c", "#4f9e45", "#6cb350"])
        blurred.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{col}" opacity="0.6"/>')
    # Tree trunks all round, leaning out from the centre as they rush past.
    for i in range(16):
        a = 2 * np.pi * (i + rng.uniform(-0.3, 0.3)) / 16
        r0, r1 = rng.uniform(150, 210), 520
        half = rng.uniform(0.03, 0.06)
        pts = [(cx + r0 * np.cos(a - half * 0.5), cy + r0 * np.sin(a - half * 0.5)),
               (cx + r1 * np.cos(a - half), cy + r1 * np.sin(a - half)),
               (cx + r1 * np.cos(a + half), cy + r1 * np.sin(a + half)),
               (cx + r0 * np.cos(a + half * 0.5), cy + r0 * np.sin(a + half * 0.5))]
        d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in pts) + " Z"
        blurred.append(f'<path d="{d}" fill="{rng.choice(["#3a2a16", "#4a3520", "#203d1c"])}" opacity="0.8"/>')
    parts.append(f'<g filter="url(#soft)">{"".join(blurred)}</g>')
    for _ in range(160):
        a = rng.uniform(0, 2 * np.pi)
        da = rng.uniform(0.004, 0.018)
        r0 = rng.uniform(80, 190)
        r1 = 700
        col = rng.choice(["#d8f5a0", "#b4e27c", "#9ad06a", "#e8fbc4", "#15481e", "#1f5e26"])
        op = rng.uniform(0.25, 0.6)
        pts = [(cx + r0 * np.cos(a), cy + r0 * np.sin(a)),
               (cx + r1 * np.cos(a - da), cy + r1 * np.sin(a - da)),
               (cx + r1 * np.cos(a + da), cy + r1 * np.sin(a + da))]
        d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in pts) + " Z"
        parts.append(f'<path d="{d}" fill="{col}" opacity="{op:.2f}"/>')
    defs = (f'<radialGradient id="sky" cx="{cx / width:.3f}" cy="{cy / height:.3f}" r="0.75">'
            f'<stop offset="0" stop-color="#eefac0"/><stop offset="0.25" stop-color="#9ed266"/>'
            f'<stop offset="0.65" stop-color="#2f7a34"/><stop offset="1" stop-color="#174a22"/>'
            f'</radialGradient>'
            f'<filter id="soft" x="-10%" y="-10%" width="120%" height="120%">'
            f'<feGaussianBlur stdDeviation="6"/></filter>')
    return "".join(parts), defs


def _front_body(cx, top, width, height):
    """Shoulders and dress from the front, with the white collar."""
    x0, x1 = cx - width / 2, cx + width / 2
    y1 = top + height
    lw = max(1.0, width / 90)
    return "".join([
        _p(f"M{x0 + width * 0.18:.1f},{top:.1f} C{x0:.1f},{top + height * 0.1:.1f} {x0:.1f},"
           f"{top + height * 0.4:.1f} {x0 + width * 0.05:.1f},{y1:.1f} L{x1 - width * 0.05:.1f},{y1:.1f} "
           f"C{x1:.1f},{top + height * 0.4:.1f} {x1:.1f},{top + height * 0.1:.1f} "
           f"{x1 - width * 0.18:.1f},{top:.1f} Z", C["dress"], width=lw * 2),
        _p(f"M{x0 + width * 0.08:.1f},{top + height * 0.3:.1f} C{x0 + width * 0.12:.1f},"
           f"{top + height * 0.6:.1f} {x0 + width * 0.1:.1f},{top + height * 0.8:.1f} "
           f"{x0 + width * 0.08:.1f},{y1:.1f} L{x0 + width * 0.2:.1f},{y1:.1f} "
           f"C{x0 + width * 0.22:.1f},{top + height * 0.7:.1f} {x0 + width * 0.2:.1f},"
           f"{top + height * 0.4:.1f} {x0 + width * 0.08:.1f},{top + height * 0.3:.1f} Z",
           C["dress_light"], line=False),
        _p(f"M{x1 - width * 0.06:.1f},{top + height * 0.3:.1f} C{x1 - width * 0.1:.1f},"
           f"{top + height * 0.6:.1f} {x1 - width * 0.1:.1f},{top + height * 0.8:.1f} "
           f"{x1 - width * 0.08:.1f},{y1:.1f} L{x1 - width * 0.22:.1f},{y1:.1f} "
           f"C{x1 - width * 0.24:.1f},{top + height * 0.7:.1f} {x1 - width * 0.2:.1f},"
           f"{top + height * 0.4:.1f} {x1 - width * 0.06:.1f},{top + height * 0.3:.1f} Z",
           C["dress_shade"], line=False),
        _p(f"M{cx - width * 0.3:.1f},{top + 2:.1f} C{cx - width * 0.2:.1f},{top + height * 0.22:.1f} "
           f"{cx - width * 0.05:.1f},{top + height * 0.24:.1f} {cx:.1f},{top + height * 0.16:.1f} "
           f"C{cx + width * 0.05:.1f},{top + height * 0.24:.1f} {cx + width * 0.2:.1f},"
           f"{top + height * 0.22:.1f} {cx + width * 0.3:.1f},{top + 2:.1f} Z", C["collar"], width=lw * 1.6),
        f'<circle cx="{cx:.1f}" cy="{top + height * 0.2:.1f}" r="{width * 0.035:.1f}" fill="#ff4d6d" '
        f'stroke="{C["line"]}" stroke-width="{lw:.2f}"/>',
    ])


def _flying_body(cx, top):
    """Her body seen end-on as she flies at the viewer: the dress narrows away behind her,
    its hem flutters, and her legs trail off into the distance."""
    lw = 2.2
    legs = "".join(
        f'<path d="M{cx + sgn * 12},{top + 96} L{cx + sgn * 16},{top + 128}" fill="none" '
        f'stroke="{C["line"]}" stroke-width="13" stroke-linecap="round"/>'
        f'<path d="M{cx + sgn * 12},{top + 96} L{cx + sgn * 16},{top + 128}" fill="none" '
        f'stroke="{C["skin"]}" stroke-width="9" stroke-linecap="round"/>'
        f'<ellipse cx="{cx + sgn * 16.5}" cy="{top + 131}" rx="8" ry="6" fill="{C["shoe"]}" '
        f'stroke="{C["line"]}" stroke-width="{lw}"/>' for sgn in (-1, 1))
    dress = _p(f"M{cx - 62},{top + 8} C{cx - 70},{top + 40} {cx - 52},{top + 70} {cx - 46},{top + 92} "
               f"C{cx - 30},{top + 100} {cx - 16},{top + 92} {cx},{top + 100} "
               f"C{cx + 16},{top + 92} {cx + 30},{top + 100} {cx + 46},{top + 92} "
               f"C{cx + 52},{top + 70} {cx + 70},{top + 40} {cx + 62},{top + 8} Z", C["dress"], width=lw * 1.2)
    light = _p(f"M{cx - 54},{top + 20} C{cx - 58},{top + 44} {cx - 46},{top + 70} {cx - 40},{top + 88} "
               f"L{cx - 28},{top + 90} C{cx - 34},{top + 66} {cx - 40},{top + 44} {cx - 36},{top + 20} Z",
               C["dress_light"], line=False)
    shade = _p(f"M{cx + 54},{top + 20} C{cx + 58},{top + 44} {cx + 46},{top + 70} {cx + 40},{top + 88} "
               f"L{cx + 26},{top + 92} C{cx + 32},{top + 66} {cx + 36},{top + 44} {cx + 34},{top + 20} Z",
               C["dress_shade"], line=False)
    collar = _p(f"M{cx - 40},{top + 4} C{cx - 28},{top + 30} {cx - 8},{top + 32} {cx},{top + 22} "
                f"C{cx + 8},{top + 32} {cx + 28},{top + 30} {cx + 40},{top + 4} Z", C["collar"], width=lw)
    brooch = (f'<circle cx="{cx}" cy="{top + 26}" r="5" fill="#ff4d6d" stroke="{C["line"]}" '
              f'stroke-width="{lw * 0.8}"/>')
    return legs + dress + light + shade + collar + brooch


def title_back():
    w, h = 480, 360
    cx, cy = 240, 190
    forest, defs = _forest(w, h, cx, cy, 5)
    hero = "".join([
        # Here the wings can be truly glassy: the title picture has no mask.
        f'<g opacity="0.78">{_front_wing(214, 258, 226, -1, 0.15, C["wing"])}'
        f'{_front_wing(266, 258, 226, 1, 0.15, C["wing"])}</g>',
        _flying_body(cx, 236),
        _sleeve(176, 262, 24, -1),
        _sleeve(304, 262, 24, 1),
        _front_head(cx, cy, 62, "grin"),
        _fist(152, 258, 36, -1),
        _fist(328, 258, 36, 1),
    ])
    # A dark forest floor along the bottom, for the yellow-edged high-score line.
    ground = ('<rect x="0" y="300" width="480" height="60" fill="url(#ground)"/>')
    defs += ('<linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#0f3518" stop-opacity="0"/>'
             '<stop offset="0.5" stop-color="#0f3518" stop-opacity="0.75"/>'
             '<stop offset="1" stop-color="#0c2c14" stop-opacity="0.9"/></linearGradient>')
    rgb, alpha = render_svg(svg_doc(w, h, forest + ground + hero, defs), w, h, scale=2)
    return np.clip(np.rint(rgb * 255), 0, 255).astype(np.uint8)


def _sleeve(cx, cy, r, sgn):
    """A puffed sleeve at the shoulder, lit from the upper left."""
    lw = max(1.0, r / 12)
    return (f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{r:.1f}" ry="{r * 0.85:.1f}" '
            f'fill="{C["dress_light"] if sgn < 0 else C["dress"]}" stroke="{C["line"]}" stroke-width="{lw:.2f}"/>'
            f'<ellipse cx="{cx - r * 0.3:.1f}" cy="{cy - r * 0.35:.1f}" rx="{r * 0.35:.1f}" '
            f'ry="{r * 0.22:.1f}" fill="#ffffff" opacity="0.55"/>')


def _arm_up(shoulder, elbow, hand, width):
    """An arm raised from the shoulder, bent at the elbow, the hand up by her head."""
    pts = [shoulder, elbow, hand]
    d = "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in pts)
    common = 'fill="none" stroke-linecap="round" stroke-linejoin="round"'
    return (f'<path d="{d}" {common} stroke="{C["line"]}" stroke-width="{width + 4.4:.1f}"/>'
            f'<path d="{d}" {common} stroke="{C["skin"]}" stroke-width="{width:.1f}"/>'
            f'<path d="M{elbow[0]:.1f},{elbow[1]:.1f} L{hand[0]:.1f},{hand[1]:.1f}" {common} '
            f'stroke="{C["skin_shade"]}" stroke-width="{width * 0.3:.1f}" '
            f'transform="translate({width * 0.25:.1f},{width * 0.1:.1f})"/>')


def _star(cx, cy, r):
    pts = []
    for i in range(10):
        a = np.pi / 2 + i * np.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * np.cos(a):.1f},{cy - rr * np.sin(a):.1f}")
    return _p("M" + " L".join(pts) + " Z", "#ffe23a", width=2.2)


def _fit_box(render, left, right, top):
    """Scales and moves a drawing until its opaque area spans columns left-right with its
    top at row top; render(transform) returns the drawing's mask."""
    scale, dx, dy = 1.0, 0.0, 0.0
    for _ in range(6):
        m = render(f"translate({dx:.3f},{dy:.3f}) scale({scale:.5f})")
        ys, xs = np.nonzero(m)
        x0, x1, y0 = xs.min(), xs.max(), ys.min()
        if (x0, x1, y0) == (left, right, top):
            return f"translate({dx:.3f},{dy:.3f}) scale({scale:.5f})"
        # Map the measured span onto the wanted one (pixel centres), keeping the scale's origin.
        k = (right - left) / max(1, (x1 - x0))
        ox = (x0 - dx) / scale
        oy = (y0 - dy) / scale
        scale *= k
        dx = left - ox * scale + 0.25
        dy = top - oy * scale + 0.25
    raise SystemExit(f"ITETE: cannot fit columns {left}-{right}, top {top}: got {x0}-{x1}, {y0}")


def itete():
    """The ouch picture: waist up, hands on her head, crying; the wings are stippled."""
    w, h = 480, 360
    cx = 232
    wings = "".join([
        _front_wing(206, 262, 150, -1, -0.2, C["wing"]),
        _front_wing(258, 262, 150, 1, -0.2, C["wing"]),
    ])
    figure = "".join([
        _front_body(cx, 252, 176, 200),
        _arm_up((162, 276), (112, 196), (162, 112), 30),
        _arm_up((302, 276), (352, 196), (302, 112), 30),
        _sleeve(154, 270, 26, -1),
        _sleeve(310, 270, 26, 1),
        _front_head(cx, 172, 80, "ouch"),
        _fist(160, 104, 24, -1),
        _fist(304, 104, 24, 1),
        _star(112, 70, 17),
        _star(352, 64, 21),
        _star(372, 108, 10),
    ])

    def render(transform, part=figure):
        body = f'<g transform="{transform}">{part}</g>'
        return render_svg(svg_doc(w, h, body), w, h, scale=2)

    def compose(transform):
        wimg, wmask = sprite(*render(transform, wings))
        fimg, fmask = sprite(*render(transform))
        ys, xs = np.mgrid[0:h, 0:w]
        wing_only = wmask & ~fmask & ((xs + ys) % 2 == 0)  # the glassy wings are stippled
        img = np.full((h, w, 3), 255, dtype=np.uint8)
        img[wing_only] = wimg[wing_only]
        img[fmask] = fimg[fmask]
        return img, wing_only | fmask

    img, mask = compose(_fit_box(lambda t: compose(t)[1], 67, 398, 19))
    return img, mask


def _icon_body():
    """Her grinning head and a fist raised beside it, in a 32 x 32 frame."""
    arm = (f'<path d="M27.6,31.5 L26.4,14" fill="none" stroke="{C["line"]}" stroke-width="5.2" '
           f'stroke-linecap="round"/><path d="M27.6,31.5 L26.4,14" fill="none" '
           f'stroke="{C["skin"]}" stroke-width="3.6" stroke-linecap="round"/>'
           f'<path d="M24.4,27 C26,25.6 28.6,25.6 30.4,27 L30.8,32 L24,32 Z" fill="{C["dress"]}" '
           f'stroke="{C["line"]}" stroke-width="0.8"/>')
    return arm + _front_head(13.6, 18.6, 11.6, "grin") + _fist(26.2, 9.6, 5.6, 1)


def icon():
    """32 x 32, the window icon: hard edges for the .ico. Returns image and transparency."""
    rgb, alpha = render_svg(svg_doc(32, 32, _icon_body()), 32, 32, scale=8)
    img, mask = sprite(rgb, alpha)
    img[~mask] = (0, 0, 0)
    return img, ~mask


def desktop_icon(size):
    """The same drawing rendered at size x size for the desktop's icon theme, with soft
    edges: each size comes from the vector drawing, never from another size's pixels.
    Returns RGBA bytes, size x size x 4."""
    scale = max(4, 256 // size)
    rgb, alpha = render_svg(svg_doc(32, 32, _icon_body()), size, size, scale=scale)
    rgba = np.zeros((size, size, 4), dtype=np.uint8)
    rgba[..., :3] = np.clip(np.rint(rgb * 255.0), 0, 255).astype(np.uint8)
    rgba[..., 3] = np.clip(np.rint(alpha * 255.0), 0, 255).astype(np.uint8)
    rgba[rgba[..., 3] == 0, :3] = 0
    return rgba
