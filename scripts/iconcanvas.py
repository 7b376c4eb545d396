"""Shared drawing helpers for the project's own icon scripts: an RGBA canvas on a PIL image,
written as PNG, the colours of every picture, simple arrows and letters.

Each script takes the output folder as its one argument (default resources/icons)."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ICON_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
LETTER_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

GRID = (120, 120, 120, 255)
CELL = (255, 255, 255, 255)
ROW = (170, 200, 240, 255)
GREEN = (30, 150, 40, 255)
RED = (200, 30, 30, 255)
BLUE = (30, 80, 190, 255)
BROWN = (150, 100, 40, 255)
YELLOW = (235, 190, 60, 255)
DARK = (60, 60, 60, 255)
GREY = (150, 150, 150, 255)
LIGHT = (225, 225, 225, 255)
ORANGE = (240, 140, 20, 255)
PURPLE = (130, 60, 170, 255)
TEAL = (20, 140, 140, 255)
NAVY = (25, 45, 95, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 250, 255)
SHADE = (200, 200, 200, 255)
FUNNEL = (90, 120, 200, 255)
HOLLOW = (235, 235, 235, 255)

_output = ICON_DIR


def use_output_folder(argv=None):
    """Takes the output folder from the command line (argv[1]), creating it; returns it."""
    global _output
    argv = sys.argv if argv is None else argv
    if len(argv) > 2:
        sys.exit("usage: %s [output-folder]" % os.path.basename(argv[0]))
    _output = argv[1] if len(argv) == 2 else ICON_DIR
    os.makedirs(_output, exist_ok=True)
    return _output


class Canvas:
    def __init__(self, size, height=None):
        """A square canvas of size pixels, or size wide and height high."""
        self.size = size
        self.height = size if height is None else height
        self.image = Image.new("RGBA", (self.size, self.height), (0, 0, 0, 0))

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.height:
            self.image.putpixel((x, y), colour)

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
        self.image.save(os.path.join(_output, name), "PNG")


def text(c, x, y, string, colour, scale=1):
    """Bold letters, unsmoothed, whose capitals are 7 * scale pixels high from y down, within
    6 * scale pixels a letter from x on, and one column more."""
    height = 7 * scale
    width = 6 * scale * len(string) + scale
    size = round(height / 0.73)
    font = ImageFont.truetype(LETTER_FONT, size)
    while size > 6 and font.getlength(string) > width:
        size -= 1
        font = ImageFont.truetype(LETTER_FONT, size)
    draw = ImageDraw.Draw(c.image)
    draw.fontmode = "1"
    draw.text((x, y + height), string, fill=colour, font=font, anchor="ls")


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
