#!/usr/bin/env python3
"""Draws the About box's two pictures (standard library only).

    tools/make_pictures.py [resources-folder]

Writes pictures/back.bmp (300 x 200, 8 bits, 256 colours) and pictures/small.bmp
(32 x 32, 4 bits, 16 colours). The output is the same on every run. The program icon is
drawn as icons/veldanox-edit.svg, the same emblem, and rendered by the build.
"""

import math
import random
import struct
import sys
from pathlib import Path

PIXELS_PER_METRE = 2834  # 72 dpi, as the form library writes bitmaps


def bmp(width, height, bits, palette, rows):
    """A bottom-up, uncompressed device-independent bitmap; rows are given top row first."""
    assert len(palette) == 1 << bits and len(rows) == height
    stride = (width * bits + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):
        if bits == 8:
            packed = bytes(row)
        else:
            packed = bytes((row[x] << 4) | row[x + 1] for x in range(0, width, 2))
        pixels += packed + bytes(stride - len(packed))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, len(palette), 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + bytes(pixels)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def ramp(stops, count):
    """count colours running through the (position, colour) stops."""
    out = []
    for i in range(count):
        t = i / (count - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                out.append(mix(c0, c1, (t - p0) / (p1 - p0)))
                break
    return out


def inside(polygon, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


# --- the background: a dusk sky with stars, far hills and a standing mecha --------------------

SKY, HILLS, MECHA, GROUND, STARS, GLOW = 0, 160, 176, 192, 208, 224


def background_palette():
    palette = ramp([(0, (92, 120, 196)), (0.55, (178, 168, 214)), (1, (250, 212, 172))], 160)
    palette += ramp([(0, (196, 178, 214)), (1, (150, 134, 180))], 16)
    palette += ramp([(0, (58, 64, 96)), (1, (124, 132, 166))], 16)
    palette += ramp([(0, (120, 104, 132)), (1, (88, 76, 104))], 16)
    palette += ramp([(0, (190, 200, 236)), (1, (255, 255, 246))], 16)
    palette += ramp([(0, (255, 190, 96)), (1, (255, 246, 200))], 16)
    palette += ramp([(0, (64, 64, 64)), (1, (250, 250, 250))], 16)
    return palette


def mecha_parts():
    """Polygons in view pixels; the figure stands on the ground at the right of the view."""
    return [
        [(229, 140), (241, 140), (243, 184), (226, 184)],  # left leg
        [(249, 140), (261, 140), (264, 184), (247, 184)],  # right leg
        [(221, 184), (245, 184), (246, 191), (219, 191)],  # left foot
        [(245, 184), (270, 184), (272, 191), (244, 191)],  # right foot
        [(225, 128), (265, 128), (262, 143), (228, 143)],  # hips
        [(214, 88), (276, 88), (263, 130), (227, 130)],  # chest
        [(199, 84), (222, 82), (224, 102), (201, 104)],  # left shoulder
        [(268, 82), (291, 84), (289, 104), (266, 102)],  # right shoulder
        [(203, 103), (215, 103), (216, 142), (204, 142)],  # left arm
        [(275, 103), (287, 103), (286, 142), (274, 142)],  # right arm
        [(236, 68), (254, 68), (256, 86), (234, 86)],  # head
        [(283, 128), (289, 126), (296, 176), (291, 177)],  # rifle
    ]


def background():
    rng = random.Random(1999)
    parts = mecha_parts()
    stars = [(rng.randrange(300), rng.randrange(130), rng.random()) for _ in range(70)]
    rows = []
    for y in range(200):
        row = []
        for x in range(300):
            index = SKY + max(0, min(159, round(y / 199 * 159 + rng.uniform(-1.2, 1.2))))
            hill = 148 + 9 * math.sin(0.021 * x + 0.7) + 6 * math.sin(0.057 * x + 2.1)
            if y >= hill:
                index = HILLS + min(15, int((y - hill) / 3))
            if y >= 186 + 2 * math.sin(0.04 * x):
                index = GROUND + min(15, int((y - 186) / 1.2))
            row.append(index)
        rows.append(row)
    for sx, sy, brightness in stars:
        if rows[sy][sx] >= HILLS:
            continue
        level = round(brightness * 15)
        rows[sy][sx] = STARS + level
        if brightness > 0.8:  # the bright ones sparkle
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= sx + dx < 300 and 0 <= sy + dy < 200 and rows[sy + dy][sx + dx] < HILLS:
                    rows[sy + dy][sx + dx] = STARS + level // 2
    for y in range(60, 192):
        for x in range(195, 300):
            if any(inside(p, x + 0.5, y + 0.5) for p in parts):
                # lit from the sky at the upper left
                rows[y][x] = MECHA + max(0, min(15, 15 - (x - 195) // 7 - (y - 60) // 22))
    for y in range(48, 76):
        for x in range(224, 268):
            for ax in (230, 260):  # the V-fin
                if segment_distance(x + 0.5, y + 0.5, 245, 72, ax, 52) < 1.8:
                    rows[y][x] = GLOW + 4
    for x in range(239, 252):  # the visor's glow
        rows[76][x] = GLOW + 15
        rows[77][x] = GLOW + 9
    return rows


# --- the small picture: a mecha head in a round badge (the icon's SVG draws the same) ------------------------------

EMBLEM_PALETTE = [
    (212, 208, 200),  # 0 outside the badge: the dialog's own face colour
    (214, 170, 64),  # 1 ring
    (28, 40, 92),  # 2 badge, upper
    (44, 64, 132),  # 3 badge, lower
    (236, 238, 244),  # 4 helmet, lit
    (176, 182, 200),  # 5 helmet, shade
    (120, 128, 150),  # 6 face plate
    (80, 232, 160),  # 7 eyes
    (214, 52, 52),  # 8 chin and crest
    (252, 212, 60),  # 9 V-fin
    (60, 66, 90),  # 10 vents
    (140, 112, 40),  # 11 ring, shade
    (255, 255, 255),  # 12 highlight
    (96, 104, 128),  # 13 face plate, shade
    (32, 32, 48),  # 14 mouth slit
    (160, 200, 255),  # 15 badge rim light
]


def emblem(u, v):
    """Palette index of the emblem at (u, v) in the unit square, y downwards."""
    r = math.hypot(u - 0.5, v - 0.5)
    if r > 0.49:
        return 0
    if r > 0.43:
        return 1 if v < 0.62 else 11
    index = 2 if v < 0.5 else 3
    if r > 0.405 and u < 0.5 and v < 0.5:
        index = 15
    if (u - 0.5) ** 2 / 0.27 ** 2 + (v - 0.6) ** 2 / 0.25 ** 2 <= 1 and v > 0.36:
        index = 4 if u < 0.56 else 5
        if 0.24 < u < 0.3 and 0.55 < v < 0.7 or 0.7 < u < 0.76 and 0.55 < v < 0.7:
            index = 10
        if 0.35 < u < 0.42 and 0.4 < v < 0.45:
            index = 12
    if abs(u - 0.5) < 0.16 - (v - 0.56) * 0.35 and 0.56 < v < 0.84:
        index = 6 if u < 0.5 else 13
        if 0.7 < v < 0.73 and abs(u - 0.5) < 0.07:
            index = 14
    if 0.5 < v < 0.57 and 0.05 < abs(u - 0.5) < 0.19:
        index = 7
    if 0.78 < v < 0.86 and abs(u - 0.5) < 0.05:
        index = 8
    for end in (0.2, 0.8):
        if segment_distance(u, v, 0.5, 0.43, end, 0.13) < 0.035:
            index = 9
    if math.hypot(u - 0.5, v - 0.42) < 0.05:
        index = 8
    return index


def small_picture():
    return [[emblem((x + 0.5) / 32, (y + 0.5) / 32) for x in range(32)] for y in range(32)]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources"
    (root / "pictures").mkdir(parents=True, exist_ok=True)
    outputs = {
        root / "pictures" / "back.bmp": bmp(300, 200, 8, background_palette(), background()),
        root / "pictures" / "small.bmp": bmp(32, 32, 4, EMBLEM_PALETTE, small_picture()),
    }
    for path, data in outputs.items():
        path.write_bytes(data)
        print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
