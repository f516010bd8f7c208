#!/usr/bin/env python3
"""Draws the small pictures of the progress bars, charts, status row and tray icon into ui/views/resources/status/.

The pictures are plain strips and simple glyphs; run again after changing a colour here."""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "views", "resources", "status")


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = (max(0, min(255, int(round(v)))) for v in pixel(x, y))
            rows += bytes((r, g, b, a))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def vstrip(name, width, height, top, bottom, edge=None):
    def px(x, y):
        c = mix(top, bottom, y / max(1, height - 1))
        if edge is not None and (y == 0 or y == height - 1):
            c = edge
        return c
    write_png(name, width, height, px)


GRAY_T, GRAY_B, GRAY_E = (178, 178, 178, 255), (138, 138, 138, 255), (110, 110, 110, 255)
BLUE_T, BLUE_B = (110, 170, 245, 255), (40, 110, 215, 255)
RED_T, RED_B = (245, 110, 100, 255), (200, 40, 30, 255)
YEL_T, YEL_B = (255, 235, 120, 160), (240, 190, 20, 160)
CUR_T, CUR_B = (160, 210, 255, 170), (80, 150, 235, 170)
DARKER = 0.75


def darker(c):
    return tuple(v * DARKER for v in c[:3]) + (c[3],)


def progress():
    vstrip("progress_big_gray.png", 1, 21, GRAY_T, GRAY_B, GRAY_E)
    vstrip("progress_big_gray_start.png", 1, 21, GRAY_E, GRAY_E)
    vstrip("progress_big_gray_stop.png", 3, 21, GRAY_E, GRAY_E)
    vstrip("progress_small_gray.png", 1, 16, GRAY_T, GRAY_B, GRAY_E)
    vstrip("progress_small_gray_start.png", 1, 16, GRAY_E, GRAY_E)
    vstrip("progress_small_gray_stop.png", 2, 16, GRAY_E, GRAY_E)
    vstrip("progress_big_blue.png", 1, 17, BLUE_T, BLUE_B)
    vstrip("progress_big_blue_stop.png", 1, 17, darker(BLUE_T), darker(BLUE_B))
    vstrip("progress_small_blue.png", 1, 13, BLUE_T, BLUE_B)
    vstrip("progress_small_red.png", 1, 13, RED_T, RED_B)
    vstrip("progress_small_red_stop.png", 1, 13, darker(RED_T), darker(RED_B))
    vstrip("progress_current_big_blue.png", 1, 17, CUR_T, CUR_B)
    vstrip("progress_current_big_blue_stop.png", 1, 17, darker(CUR_T), darker(CUR_B))
    vstrip("progress_current_small_yellow.png", 1, 13, YEL_T, YEL_B)


BARS = {
    "blue": (40, 110, 215),
    "lightblue": (90, 190, 240),
    "red": (215, 55, 45),
    "green": (60, 175, 70),
    "purple": (140, 75, 190),
}


def bars():
    for name, c in BARS.items():
        light = tuple(min(255, v + 60) for v in c)

        def body(x, y, c=c, light=light):
            t = abs(x - 11.5) / 11.5
            return mix(light, c, t) + (255,)
        write_png("bar_%s.png" % name, 24, 64, body)
        write_png("bar_%s_top.png" % name, 24, 2, lambda x, y, c=c: tuple(v * 0.7 for v in c) + (255,))


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def icon(name, base, glyph):
    def px(x, y):
        fx, fy = x + 0.5, y + 0.5
        if not inside_round_rect(fx, fy, 1, 1, 23, 23, 4):
            return (0, 0, 0, 0)
        if glyph(fx, fy):
            return (255, 255, 255, 255)
        return base + (255,)
    write_png(name, 24, 24, px)


def doc_glyph(x, y):
    return 7 <= x <= 17 and 6 <= y <= 18 and (y < 8 or int(y) % 3 == 0)


def photo_glyph(x, y):
    return (x - 16) ** 2 + (y - 8) ** 2 <= 5 or (y >= 13 and y <= 18 and abs(x - 10) <= (y - 12) and x >= 5)


def music_glyph(x, y):
    return ((x - 9) ** 2 + (y - 17) ** 2 <= 7) or (11 <= x <= 12.5 and 6 <= y <= 17) or (12 <= x <= 17 and 6 <= y <= 8)


def movie_glyph(x, y):
    return (5 <= x <= 19 and 7 <= y <= 17) and not (7 <= x <= 17 and 9 <= y <= 15) or (9 <= x <= 15 and 11 <= y <= 13)


def folder_glyph(x, y):
    return (5 <= x <= 19 and 9 <= y <= 18) or (5 <= x <= 11 and 7 <= y <= 9)


def icons():
    icon("document.png", (70, 120, 200), doc_glyph)
    icon("photos.png", (60, 160, 90), photo_glyph)
    icon("music.png", (200, 90, 60), music_glyph)
    icon("movie.png", (120, 80, 170), movie_glyph)
    icon("folder2.png", (220, 160, 40), folder_glyph)


def cloud(x, y, s):
    x, y = x / s * 22, y / s * 22
    return ((x - 8) ** 2 + (y - 13) ** 2 <= 16) or ((x - 13) ** 2 + (y - 10) ** 2 <= 25) or (
        8 <= x <= 17 and 12 <= y <= 17) or ((x - 17) ** 2 + (y - 14) ** 2 <= 9)


def tray():
    size = 44
    write_png("vellumo.png", size, size,
              lambda x, y: (40, 110, 215, 255) if cloud(x + 0.5, y + 0.5, size) else (0, 0, 0, 0))
    write_png("vellumoBW.png", size, size,
              lambda x, y: (20, 20, 20, 255) if cloud(x + 0.5, y + 0.5, size) else (0, 0, 0, 0))


def check():
    def px(x, y):
        fx, fy = x + 0.5, y + 0.5
        # Distance to the two strokes of a tick.
        def seg(ax, ay, bx, by):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((fx - ax) * dx + (fy - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(fx - (ax + t * dx), fy - (ay + t * dy))
        d = min(seg(12, 34, 26, 48), seg(26, 48, 52, 16))
        a = max(0.0, min(1.0, 5.5 - d))
        return (255, 255, 255, 255 * a)
    write_png("check_white_64.png", 64, 64, px)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    progress()
    bars()
    icons()
    tray()
    check()
    sys.exit(0)
