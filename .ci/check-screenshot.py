#!/usr/bin/env python3
"""Checks a level's screenshot from the headless runner (or the browser build's, from Chromium): a
540x960 RGBA or RGB PNG whose top (the sky) and bottom centre (the track seen from the level's
camera) differ. Standard library only.

Usage: check-screenshot.py FILE.png
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    if (depth, kind) not in ((8, 6), (8, 2)):
        sys.exit(f"{path}: expected 8-bit RGBA or RGB, got depth {depth} colour type {kind}")
    bpp = 4 if kind == 6 else 3
    idat, at = b"", 8
    while at < len(data):
        size, tag = struct.unpack(">I4s", data[at:at + 8])
        if tag == b"IDAT":
            idat += data[at + 8:at + 8 + size]
        at += 12 + size
    raw, stride = zlib.decompress(idat), width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    return width, height, bpp, rows


path = sys.argv[1]
width, height, bpp, rows = read_png(path)
if (width, height) != (540, 960):
    sys.exit(f"{path}: {width}x{height}, not the 540x960 headless screen")
pixel = lambda x, y: bytes(rows[y][x * bpp:x * bpp + bpp])
sky, track = pixel(width // 2, 5), pixel(width // 2 - 60, height - 40)
if sky == track:
    sys.exit(f"{path}: the level's floor is not drawn under its sky (both {sky.hex()})")
print(f"{path}: {width}x{height}, sky {sky.hex()}, track {track.hex()}")
