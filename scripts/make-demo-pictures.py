#!/usr/bin/env python3
"""Draws the sample installation's pictures: the cover and three backgrounds.

They are small run-length coded 8-bit BMP files (a few kilobytes each), drawn from shapes and
colour bands so that each row holds few runs. The files are committed; run this again only to
change them:  scripts/make-demo-pictures.py demo/installation
"""
import math
import random
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 599, 387  # the main window's client area at 96 dots per inch
COVER_W, COVER_H = 95, 87  # the inside of the cover box


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.palette = []
        self.index = {}
        self.rows = [[0] * w for _ in range(h)]

    def colour(self, rgb):
        rgb = tuple(max(0, min(255, int(round(c)))) for c in rgb)
        if rgb not in self.index:
            if len(self.palette) == 256:
                # Closest colour already in the palette.
                best = min(self.palette, key=lambda p: sum((a - b) ** 2 for a, b in zip(p, rgb)))
                return self.index[best]
            self.index[rgb] = len(self.palette)
            self.palette.append(rgb)
        return self.index[rgb]

    def put(self, x, y, rgb):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = self.colour(rgb)

    def fill_rows(self, fn, bands=40):
        for y in range(self.h):
            t = math.floor(y / self.h * bands) / bands
            c = self.colour(fn(t))
            self.rows[y] = [c] * self.w

    def silhouette(self, height_of_x, rgb):
        c = self.colour(rgb)
        for x in range(self.w):
            top = int(height_of_x(x))
            for y in range(max(0, top), self.h):
                self.rows[y][x] = c

    def disc(self, cx, cy, r, rgb):
        c = self.colour(rgb)
        for y in range(int(cy - r), int(cy + r) + 1):
            if 0 <= y < self.h:
                dx = math.sqrt(max(0.0, r * r - (y - cy) ** 2))
                for x in range(int(cx - dx), int(cx + dx) + 1):
                    if 0 <= x < self.w:
                        self.rows[y][x] = c

    def rect(self, x0, y0, x1, y1, rgb):
        c = self.colour(rgb)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.rows[y][x] = c

    def triangle(self, cx, top, half, bottom, rgb):
        c = self.colour(rgb)
        for y in range(max(0, top), min(self.h, bottom)):
            d = int(half * (y - top) / max(1, bottom - top))
            for x in range(max(0, cx - d), min(self.w, cx + d + 1)):
                self.rows[y][x] = c

    def save_bmp(self, path):
        data = bytearray()
        for row in reversed(self.rows):  # bottom-up
            x = 0
            while x < self.w:
                run = 1
                while x + run < self.w and run < 255 and row[x + run] == row[x]:
                    run += 1
                data += bytes((run, row[x]))
                x += run
            data += b"\x00\x00"
        data += b"\x00\x01"
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in self.palette)
        offset = 14 + 40 + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 8, 1, len(data), 3780, 3780,
                           len(self.palette), 0)
        Path(path).write_bytes(header + info + palette + data)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def dusk():
    c = Canvas(WIDTH, HEIGHT)
    c.fill_rows(lambda t: mix((38, 42, 92), (236, 150, 84), t ** 1.3))
    c.disc(470, 250, 46, (252, 214, 120))
    c.silhouette(lambda x: 250 + 28 * math.sin(x / 70.0) + 10 * math.sin(x / 23.0), (120, 78, 96))
    c.silhouette(lambda x: 290 + 22 * math.sin(x / 55.0 + 2) + 6 * math.sin(x / 17.0), (82, 56, 80))
    c.silhouette(lambda x: 330 + 16 * math.sin(x / 40.0 + 4), (48, 34, 56))
    return c


def lake():
    c = Canvas(WIDTH, HEIGHT)
    c.fill_rows(lambda t: mix((10, 16, 44), (54, 86, 128), t), bands=48)
    rnd = random.Random(7)
    for _ in range(140):
        c.put(rnd.randrange(WIDTH), rnd.randrange(220), (230, 232, 250))
    c.disc(120, 70, 24, (238, 236, 214))
    c.silhouette(lambda x: 200 + 60 * abs(math.sin(x / 90.0)) + 8 * math.sin(x / 13.0), (34, 44, 70))
    c.rect(0, 270, WIDTH, HEIGHT, (22, 40, 72))
    for i in range(18):
        y = 276 + i * 6
        x0 = 80 + (i * 37) % 140
        c.rect(x0, y, x0 + 60 - i * 2, y + 1, (92, 112, 150))
    return c


def forest():
    c = Canvas(WIDTH, HEIGHT)
    c.fill_rows(lambda t: mix((168, 206, 188), (236, 232, 196), t), bands=36)
    c.silhouette(lambda x: 230 + 20 * math.sin(x / 80.0), (120, 156, 120))
    rnd = random.Random(3)
    for layer, colour in ((0, (70, 112, 82)), (1, (40, 76, 56)), (2, (22, 48, 36))):
        for _ in range(22):
            cx = rnd.randrange(-20, WIDTH + 20)
            bottom = 300 + layer * 40 + rnd.randrange(20)
            height = 90 + rnd.randrange(70) + layer * 20
            c.triangle(cx, bottom - height, 18 + layer * 6, bottom, colour)
    c.rect(0, 360, WIDTH, HEIGHT, (22, 48, 36))
    return c


def cover():
    c = Canvas(COVER_W, COVER_H)
    c.fill_rows(lambda t: mix((24, 28, 52), (60, 44, 70), t), bands=20)
    cx, cy = 47, 40
    for r, col in ((34, (70, 60, 70)), (27, (118, 90, 72)), (20, (176, 130, 70)), (13, (236, 188, 90))):
        c.disc(cx, cy, r, col)
    c.rect(36, 26, 59, 56, (40, 30, 28))          # lantern frame
    c.rect(39, 29, 56, 53, (252, 224, 130))       # glass
    c.disc(47, 43, 5, (255, 250, 220))            # flame
    c.rect(33, 22, 62, 26, (60, 46, 40))          # cap
    c.rect(43, 14, 52, 16, (60, 46, 40))          # handle
    c.rect(43, 14, 45, 22, (60, 46, 40))
    c.rect(50, 14, 52, 22, (60, 46, 40))
    c.rect(33, 56, 62, 59, (60, 46, 40))          # base
    c.rect(0, 68, COVER_W, COVER_H, (140, 40, 36))  # title strip
    for i, x in enumerate(range(14, 82, 8)):      # a row of small level tiles on it
        c.rect(x, 73, x + 6, 82, ((236, 188, 90), (250, 240, 220))[i % 2])
    return c


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "demo/installation")
    out.mkdir(parents=True, exist_ok=True)
    cover().save_bmp(out / "cover.bmp")
    dusk().save_bmp(out / "backgnd1.bmp")
    lake().save_bmp(out / "backgnd2.bmp")
    forest().save_bmp(out / "backgnd3.bmp")


if __name__ == "__main__":
    main()
