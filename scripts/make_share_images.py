#!/usr/bin/env python3
"""Draws the share window's kind and channel pictures into ui/share/resources/share/.

Flat shapes with soft edges: a folder with a badge for each kind of web share, and one glyph per channel."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "share", "resources", "share")


def write_png(name, size, shapes):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            r = g = b = a = 0.0
            for coverage, colour in shapes:
                c = coverage(x + 0.5, y + 0.5)
                if c <= 0:
                    continue
                cr, cg, cb = colour
                na = c + a * (1 - c)
                if na > 0:
                    r = (cr * c + r * a * (1 - c)) / na
                    g = (cg * c + g * a * (1 - c)) / na
                    b = (cb * c + b * a * (1 - c)) / na
                a = na
            rows += bytes((int(r), int(g), int(b), int(round(a * 255))))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def soft(d):
    return max(0.0, min(1.0, 0.5 - d))


def rect(x0, y0, x1, y1, radius=0.0):
    def cov(x, y):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
        return soft(d)
    return cov


def circle(cx, cy, radius, ring=0.0):
    def cov(x, y):
        d = math.hypot(x - cx, y - cy) - radius
        if ring:
            d = abs(d + ring / 2) - ring / 2
        return soft(d)
    return cov


def line(x0, y0, x1, y1, width):
    def cov(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return soft(math.hypot(x - x0 - t * dx, y - y0 - t * dy) - width / 2)
    return cov


BLUE = (64, 139, 231)
DARK = (41, 98, 170)
WHITE = (255, 255, 255)
GREEN = (76, 175, 80)
ORANGE = (240, 150, 40)


def folder(s, badge):
    k = s / 96.0
    shapes = [
        (rect(8 * k, 14 * k, 44 * k, 30 * k, 5 * k), DARK),
        (rect(8 * k, 22 * k, 88 * k, 80 * k, 6 * k), BLUE),
        (circle(70 * k, 66 * k, 22 * k), WHITE),
        (circle(70 * k, 66 * k, 19 * k), badge[0]),
    ]
    return shapes + badge[1](70 * k, 66 * k, k)


def globe(cx, cy, k):
    return [(circle(cx, cy, 12 * k, 2.5 * k), WHITE), (line(cx - 12 * k, cy, cx + 12 * k, cy, 2.5 * k), WHITE),
            (line(cx, cy - 12 * k, cx, cy + 12 * k, 2.5 * k), WHITE)]


def plus(cx, cy, k):
    return [(line(cx - 11 * k, cy, cx + 11 * k, cy, 5 * k), WHITE), (line(cx, cy - 11 * k, cx, cy + 11 * k, 5 * k), WHITE)]


def people(cx, cy, k):
    return [(circle(cx - 6 * k, cy - 5 * k, 5 * k), WHITE), (circle(cx + 7 * k, cy - 5 * k, 5 * k), WHITE),
            (rect(cx - 14 * k, cy + 2 * k, cx + 1 * k, cy + 12 * k, 4 * k), WHITE),
            (rect(cx - 1 * k, cy + 2 * k, cx + 15 * k, cy + 12 * k, 4 * k), WHITE)]


def envelope(s):
    k = s / 96.0
    return [(rect(10 * k, 22 * k, 86 * k, 76 * k, 6 * k), BLUE),
            (line(14 * k, 27 * k, 48 * k, 54 * k, 5 * k), WHITE), (line(48 * k, 54 * k, 82 * k, 27 * k, 5 * k), WHITE)]


def letter_tile(s, colour, strokes):
    k = s / 96.0
    return [(rect(12 * k, 12 * k, 84 * k, 84 * k, 14 * k), colour)] + [
        (line(a * k, b * k, c * k, d * k, w * k), WHITE) for a, b, c, d, w in strokes]


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png("folder_webshare_96.png", 96, folder(96, (GREEN, globe)))
    write_png("folder_webshareplus96.png", 96, folder(96, (ORANGE, plus)))
    write_png("folder_colshare.png", 96, folder(96, (DARK, people)))
    write_png("mail.png", 96, envelope(96))
    write_png("facebook.png", 96, letter_tile(96, (59, 89, 152),
                                              [(56, 32, 56, 84, 9), (56, 32, 68, 28, 8), (42, 50, 68, 50, 8)]))
    write_png("twitterT.png", 96, letter_tile(96, (29, 161, 242),
                                              [(44, 26, 44, 62, 9), (44, 62, 62, 72, 9), (32, 42, 64, 42, 8)]))
