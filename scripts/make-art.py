#!/usr/bin/env python3
"""Draws crowdrun's flat interface art into data/images/*.png.

Standard library only: every picture is a list of shapes (signed-distance functions) filled with
flat colours, sampled 4x4 per pixel for smooth edges, and written as an RGBA PNG with zlib and
struct. Pictures meant to be tinted by an Image's colour (button, panel, splash, circle) are white
and grey; the others carry their own colours. Run it from anywhere: python3 scripts/make-art.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "images")
SAMPLES = 4


# ------------------------------------------------------------------ shapes (distance < 0 inside)

def round_rect(cx, cy, hw, hh, r):
    def d(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)


def polygon(points):
    """A convex polygon, corners in clockwise order on the screen (y down)."""
    edges = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        nx, ny = by - ay, ax - bx
        length = math.hypot(nx, ny)
        edges.append((ax, ay, nx / length, ny / length))

    def d(x, y):
        return max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)
    return d


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def clip(shape, mask):
    return lambda x, y: max(shape(x, y), mask(x, y))


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def star(cx, cy, outer, inner, points=5):
    corners = []
    for i in range(points * 2):
        angle = -math.pi / 2 + i * math.pi / points
        r = outer if i % 2 == 0 else inner
        corners.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    # A star is not convex: build it from its centre triangles.
    tris = [polygon([(cx, cy), corners[i], corners[(i + 1) % len(corners)]]) for i in range(len(corners))]
    return union(*tris)


# ------------------------------------------------------------------ painting

def paint(width, height, layers):
    """layers: (shape, (r, g, b, a)) back to front; returns RGBA rows."""
    pixels = bytearray(width * height * 4)
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0.0
            for oy in offsets:
                for ox in offsets:
                    px, py = x + ox, y + oy
                    sr = sg = sb = sa = 0.0
                    for shape, (cr, cg, cb, ca) in layers:
                        if shape(px, py) <= 0:
                            ca /= 255.0
                            sr = cr * ca + sr * (1 - ca)
                            sg = cg * ca + sg * (1 - ca)
                            sb = cb * ca + sb * (1 - ca)
                            sa = ca + sa * (1 - ca)
                    r += sr
                    g += sg
                    b += sb
                    a += sa
            n = SAMPLES * SAMPLES
            i = (y * width + x) * 4
            if a > 0:
                pixels[i:i + 4] = bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
    return width, height, pixels


def write_png(name, picture):
    width, height, pixels = picture
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    path = os.path.join(OUT, name + ".png")
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)
    print(f"{path}: {width}x{height}, {len(png)} bytes")


WHITE = (255, 255, 255, 255)


def button():
    # White face over a grey lip, so a tinted button looks raised.
    w, h = 240, 76
    return paint(w, h, [(round_rect(w / 2, h / 2 + 3, w / 2 - 1, h / 2 - 4, 24), (178, 178, 178, 255)),
                        (round_rect(w / 2, h / 2 - 3, w / 2 - 1, h / 2 - 4, 24), WHITE),
                        (round_rect(w / 2, h / 2 - 16, w / 2 - 16, 8, 8), (255, 255, 255, 90))])


def panel():
    w, h = 240, 400
    return paint(w, h, [(round_rect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 28), (200, 206, 216, 255)),
                        (round_rect(w / 2, h / 2, w / 2 - 5, h / 2 - 5, 24), WHITE)])


def circle_art():
    return paint(64, 64, [(circle(32, 32, 31), WHITE)])


def splash():
    # Light rays from the centre over white, tinted by the splash image's colour.
    w, h = 270, 480
    rays = []
    for i in range(12):
        a0 = i * math.pi / 6
        a1 = a0 + math.pi / 14
        far = 800
        rays.append((polygon([(w / 2, h / 2), (w / 2 + far * math.cos(a0), h / 2 + far * math.sin(a0)),
                              (w / 2 + far * math.cos(a1), h / 2 + far * math.sin(a1))]), (255, 255, 255, 255)))
    return paint(w, h, [(lambda x, y: -1, (215, 215, 215, 255))] + rays +
                 [(circle(w / 2, h / 2, 90), (235, 235, 235, 255))])


def gem():
    s = 96
    top, girdle, bottom = 14, 38, 86
    left, right = 8, s - 8
    inner_l, inner_r = 30, s - 30
    return paint(s, s, [
        (polygon([(22, top), (s - 22, top), (right, girdle), (s / 2, bottom), (left, girdle)]), (20, 70, 150, 255)),
        (polygon([(22, top), (inner_l, girdle), (left, girdle)]), (120, 225, 255, 255)),
        (polygon([(22, top), (s - 22, top), (inner_r, girdle), (inner_l, girdle)]), (90, 200, 255, 255)),
        (polygon([(s - 22, top), (right, girdle), (inner_r, girdle)]), (40, 150, 235, 255)),
        (polygon([(left, girdle), (inner_l, girdle), (s / 2, bottom)]), (40, 140, 230, 255)),
        (polygon([(inner_l, girdle), (inner_r, girdle), (s / 2, bottom)]), (60, 175, 250, 255)),
        (polygon([(inner_r, girdle), (right, girdle), (s / 2, bottom)]), (25, 105, 200, 255)),
        (polygon([(28, 18), (40, 18), (34, 30)]), (235, 252, 255, 220)),
    ])


def coin():
    s = 96
    return paint(s, s, [(circle(48, 50, 44), (196, 120, 20, 255)), (circle(48, 46, 44), (255, 196, 40, 255)),
                        (circle(48, 46, 34), (255, 214, 90, 255)), (star(48, 46, 24, 10), (236, 150, 20, 255))])


def hand():
    # A pointing hand: index finger up, the other fingers folded, thumb to the left.
    s = 128
    finger = round_rect(62, 36, 11, 30, 11)
    palm = round_rect(68, 86, 30, 28, 16)
    folded = union(round_rect(82, 64, 10, 12, 9), round_rect(96, 70, 9, 12, 8))
    thumb = ellipse(38, 80, 12, 20)
    cuff = round_rect(70, 118, 24, 8, 3)
    body = union(finger, palm, folded, thumb)
    outline = (40, 40, 56, 255)
    return paint(s, s, [(grow(body, 4), outline), (grow(cuff, 4), outline),
                        (body, (255, 236, 214, 255)), (cuff, (47, 140, 255, 255)),
                        (clip(round_rect(62, 14, 7, 6, 5), finger), (255, 250, 245, 255))])


def box():
    # A closed gift box.
    s = 128
    return paint(s, s, [(round_rect(64, 80, 48, 38, 8), (200, 70, 60, 255)),
                        (round_rect(64, 48, 54, 14, 6), (235, 95, 80, 255)),
                        (round_rect(64, 82, 9, 38, 2), (255, 205, 60, 255)),
                        (round_rect(64, 48, 10, 14, 2), (255, 220, 90, 255)),
                        (ellipse(48, 28, 15, 9), (255, 205, 60, 255)),
                        (ellipse(80, 28, 15, 9), (255, 205, 60, 255))])


def key():
    s = 96
    return paint(s, s, [(subtract(circle(30, 48, 20), circle(30, 48, 9)), (230, 160, 20, 255)),
                        (round_rect(62, 48, 28, 6, 3), (230, 160, 20, 255)),
                        (round_rect(78, 58, 4, 8, 2), (230, 160, 20, 255)),
                        (round_rect(66, 58, 4, 6, 2), (230, 160, 20, 255))])


def box_open():
    # The same gift box with its lid off and light rising from it.
    s = 128
    return paint(s, s, [(polygon([(30, 6), (98, 6), (84, 62), (44, 62)]), (255, 240, 150, 150)),
                        (round_rect(64, 84, 48, 34, 8), (200, 70, 60, 255)),
                        (round_rect(64, 54, 50, 6, 3), (120, 30, 30, 255)),
                        (round_rect(64, 86, 9, 32, 2), (255, 205, 60, 255)),
                        (star(64, 34, 16, 7), (255, 220, 60, 255))])


def trophy():
    s = 160
    gold, dark = (255, 196, 40, 255), (214, 140, 20, 255)
    cup = union(clip(circle(80, 40, 52), lambda x, y: 40 - y), round_rect(80, 30, 52, 12, 4))
    handles = union(subtract(circle(32, 56, 20), circle(32, 56, 11)), subtract(circle(128, 56, 20), circle(128, 56, 11)))
    return paint(s, s, [(handles, dark), (cup, gold), (round_rect(80, 108, 10, 18, 3), dark),
                        (round_rect(80, 136, 40, 12, 5), dark), (round_rect(80, 128, 28, 6, 3), gold),
                        (star(80, 56, 22, 9), (255, 240, 160, 255))])


def sword():
    s = 128
    steel, dark, gold = (214, 224, 236, 255), (120, 130, 150, 255), (255, 196, 40, 255)
    return paint(s, s, [(polygon([(60, 8), (68, 8), (70, 84), (58, 84)]), steel),
                        (polygon([(64, 8), (68, 8), (70, 84), (64, 84)]), (170, 182, 200, 255)),
                        (round_rect(64, 88, 30, 6, 3), gold), (round_rect(64, 106, 5, 14, 2), dark),
                        (circle(64, 122, 6), gold)])


def axe():
    s = 128
    wood, steel = (150, 95, 50, 255), (200, 210, 224, 255)
    blade = clip(circle(86, 44, 34), lambda x, y: 66 - x)
    return paint(s, s, [(polygon([(58, 16), (66, 16), (70, 120), (62, 120)]), wood),
                        (grow(blade, 0), steel), (round_rect(70, 44, 10, 18, 3), (120, 130, 150, 255))])


def helmet():
    s = 128
    steel, dark = (190, 200, 216, 255), (110, 120, 140, 255)
    dome = clip(circle(64, 72, 48), lambda x, y: y - 80)
    return paint(s, s, [(dome, steel), (round_rect(64, 82, 50, 10, 4), dark),
                        (round_rect(64, 60, 6, 30, 3), dark), (polygon([(54, 22), (74, 22), (64, 4)]), (229, 72, 77, 255))])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in [("button", button), ("panel", panel), ("circle", circle_art), ("splash", splash),
                       ("gem", gem), ("coin", coin), ("hand", hand), ("box", box), ("key", key),
                       ("box_open", box_open), ("trophy", trophy),
                       ("sword", sword), ("axe", axe), ("helmet", helmet)]:
        write_png(name, make())
