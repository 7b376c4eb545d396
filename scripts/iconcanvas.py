"""Shared drawing helpers for the project's own icon scripts: an RGBA canvas written as PNG,
a few colours and simple arrows."""
import os
import struct
import zlib

ICON_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")

GRID = (120, 120, 120, 255)
CELL = (255, 255, 255, 255)
ROW = (170, 200, 240, 255)
GREEN = (30, 150, 40, 255)
RED = (200, 30, 30, 255)
BLUE = (30, 80, 190, 255)
BROWN = (150, 100, 40, 255)
YELLOW = (235, 190, 60, 255)
DARK = (60, 60, 60, 255)


class Canvas:
    def __init__(self, size, height=None):
        """A square canvas of size pixels, or size wide and height high."""
        self.size = size
        self.height = size if height is None else height
        self.pixels = [[(0, 0, 0, 0)] * size for _ in range(self.height)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def save(self, name):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(ICON_DIR, name), "wb") as f:
            f.write(png)


def arrow_up(c, cx, top, bottom, colour):
    c.fill(cx - 1, top + 3, cx + 1, bottom, colour)
    for i in range(4):
        c.line(cx - i, top + i, cx + i, top + i, colour)


def arrow_down(c, cx, top, bottom, colour):
    c.fill(cx - 1, top, cx + 1, bottom - 3, colour)
    for i in range(4):
        c.line(cx - i, bottom - i, cx + i, bottom - i, colour)


def arrow_right(c, left, right, cy, colour):
    c.fill(left, cy - 1, right - 3, cy + 1, colour)
    for i in range(4):
        c.line(right - i, cy - i, right - i, cy + i, colour)


def arrow_left(c, left, right, cy, colour):
    c.fill(left + 3, cy - 1, right, cy + 1, colour)
    for i in range(4):
        c.line(left + i, cy - i, left + i, cy + i, colour)
