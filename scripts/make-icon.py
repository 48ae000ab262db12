#!/usr/bin/env python3
"""Draws crowdrun's application icon into packaging/icons/NxN/crowdrun.png, one picture for each
size of the desktop icon theme, with the shapes and the painter of make-art.py.

The icon: a crowd of blue soldiers running up a light track towards a gem, on a rounded blue
square. Every size is drawn from the same shapes at its own scale, not scaled down from another.
Run it from anywhere: python3 scripts/make-icon.py
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("make_art", os.path.join(HERE, "make-art.py"))
art = importlib.util.module_from_spec(found)
found.loader.exec_module(art)

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
OUT = os.path.join(HERE, "..", "packaging", "icons")


def icon(size):
    u = size / 100.0  # shapes are laid out on a 100 x 100 square

    def at(x, y):
        return x * u, y * u

    background = art.round_rect(50 * u, 50 * u, 47 * u, 47 * u, 18 * u)
    track = art.clip(art.polygon([at(40, 8), at(60, 8), at(88, 97), at(12, 97)]), background)
    soldiers = []
    # Rows of the crowd, nearest (largest) row last so it is drawn on top.
    for row_y, xs, scale in ((48, (44, 56), 0.75), (62, (38, 50, 62), 0.87), (78, (32, 44, 56, 68), 1.0)):
        for x in xs:
            head = art.circle(x * u, (row_y - 9 * scale) * u, 4.2 * scale * u)
            body = art.round_rect(x * u, (row_y + 1 * scale) * u, 4.2 * scale * u, 6.5 * scale * u, 3 * scale * u)
            soldiers.append(art.union(head, body))
    crowd = art.union(*soldiers)
    gem = art.polygon([at(43, 14), at(57, 14), at(62, 21), at(50, 35), at(38, 21)])
    gem_top = art.polygon([at(43, 14), at(57, 14), at(62, 21), at(38, 21)])
    return art.paint(size, size, [
        (background, (30, 104, 214, 255)),
        (track, (232, 238, 248, 255)),
        (gem, (20, 70, 150, 255)),
        (gem_top, (110, 215, 255, 255)),
        (art.grow(crowd, 1.2 * u), (16, 40, 90, 255)),
        (crowd, (60, 150, 255, 255)),
    ])


if __name__ == "__main__":
    for size in SIZES:
        art.OUT = os.path.join(OUT, f"{size}x{size}")
        os.makedirs(art.OUT, exist_ok=True)
        art.write_png("crowdrun", icon(size))
