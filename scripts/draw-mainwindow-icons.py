#!/usr/bin/python3
"""Draws the main window's action icons, the window icon and the splash picture into
resources/icons/ as RGBA PNG files.

Run from anywhere: scripts/draw-mainwindow-icons.py [output-folder]  (default resources/icons)
"""
import math

from iconcanvas import Canvas, use_output_folder, text, arrow_up, arrow_down, arrow_left, \
    arrow_right, GRID, CELL, ROW, GREEN, RED, BLUE, BROWN, YELLOW, DARK, GREY, LIGHT, ORANGE, \
    PURPLE, TEAL, NAVY, WHITE


def disc(c, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r * 0.8:
                c.set(x, y, colour)


def ring(c, cx, cy, r, colour, width=1):
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = math.hypot(x - cx, y - cy)
            if r - width + 0.5 <= d <= r + 0.5:
                c.set(x, y, colour)


def arc(c, cx, cy, r, start, end, colour, width=2):
    """An arc from angle `start` to `end` (degrees, counter-clockwise, y up)."""
    steps = max(8, int(abs(end - start) / 4))
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        for w in range(width):
            c.set(round(cx + (r - w) * math.cos(a)), round(cy - (r - w) * math.sin(a)), colour)


def page(c, x0=3, y0=1, x1=12, y1=14, lines=True):
    """A sheet with a folded top-right corner; what lies beyond the fold stays visible."""
    fold = 3

    def cut(x, y):
        return x - (x1 - fold) > y - y0

    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if not cut(x, y):
                edge = x in (x0, x1) or y in (y0, y1)
                c.set(x, y, GRID if edge else CELL)
    c.fill(x1 - fold + 1, y0 + 1, x1 - 1, y0 + fold - 1, LIGHT)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, GRID)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, GRID)
    c.line(x1 - fold, y0, x1, y0 + fold, GRID)
    if lines:
        for y in range(y0 + 5, y1 - 1, 2):
            c.line(x0 + 2, y, x1 - 2, y, LIGHT if y % 4 else GREY)


def pages(c, count):
    """Stacked sheets, the front one lowest on the left: a model of several files."""
    for i in range(count):
        off = i * 2
        page(c, 5 - off, off, 14 - off, 15 - (count - 1) * 2 + off, lines=(i == count - 1))


def floppy(c, x0=2, y0=2, x1=13, y1=13, colour=BLUE):
    c.fill(x0, y0, x1, y1, colour)
    c.fill(x0 + 2, y0, x1 - 3, y0 + 3, LIGHT)
    c.fill(x1 - 5, y0 + 1, x1 - 4, y0 + 2, colour)
    c.fill(x0 + 2, y1 - 4, x1 - 2, y1, CELL)
    c.set(x1, y0, (0, 0, 0, 0))


def cross(c, cx, cy, r=3, colour=RED):
    for d in range(-r, r + 1):
        for w in (0, 1):
            c.set(cx + d + w, cy + d, colour)
            c.set(cx + d + w, cy - d, colour)


def plus(c, cx, cy, colour=GREEN, r=3):
    c.fill(cx - r, cy - 1, cx + r, cy + 1, colour)
    c.fill(cx - 1, cy - r, cx + 1, cy + r, colour)


def minus(c, cx, cy, colour=RED, r=3):
    c.fill(cx - r, cy - 1, cx + r, cy + 1, colour)


def back_arrow(c, cx=8, cy=9, colour=BLUE):
    """A curved arrow turning back to the left (undo, revert)."""
    arc(c, cx, cy, 5, 90, -90, colour)
    arc(c, cx, cy, 5, 90, 140, colour)
    for i in range(4):
        c.line(cx - 4 + i, cy - 5 - i, cx - 4 + i, cy - 5 + i, colour)


def forward_arrow(c, cx=8, cy=9, colour=BLUE):
    arc(c, cx, cy, 5, 90, 270, colour)
    arc(c, cx, cy, 5, 90, 40, colour)
    for i in range(4):
        c.line(cx + 4 - i, cy - 5 - i, cx + 4 - i, cy - 5 + i, colour)


def magnifier(c, cx=6, cy=6, r=4):
    disc(c, cx, cy, r, (220, 235, 250, 255))
    ring(c, cx, cy, r, DARK, 2)
    for i in range(5):
        c.fill(cx + 3 + i, cy + 3 + i, cx + 4 + i, cy + 4 + i, BROWN)


def tag(c, x0, y0, colour):
    """A bookmark ribbon."""
    c.fill(x0, y0, x0 + 6, y0 + 10, colour)
    for i in range(3):
        c.line(x0 + 3 - i, y0 + 10 - i, x0 + 3 + i, y0 + 10 - i, (0, 0, 0, 0))


def text_lines(c, x0, y0, x1, y1, colour=GREY, step=3):
    for y in range(y0, y1 + 1, step):
        c.line(x0, y, x1, y, colour)


def gear(c, cx, cy, colour):
    for k in range(8):
        a = math.radians(k * 45)
        x, y = cx + 5.5 * math.cos(a), cy + 5.5 * math.sin(a)
        c.fill(round(x) - 1, round(y) - 1, round(x), round(y), colour)
    disc(c, cx, cy, 5, colour)
    disc(c, cx, cy, 2, (0, 0, 0, 0))


def draw_icons():
    icons = {}

    def icon(name):
        def register(fn):
            icons[name] = fn
            return fn
        return register

    @icon("new")
    def _(c): page(c, lines=False); plus(c, 11, 11, GREEN)

    @icon("open")
    def _(c):
        c.fill(1, 3, 6, 4, BROWN); c.fill(1, 4, 12, 13, YELLOW); c.frame(1, 4, 12, 13, BROWN)
        for i in range(6):
            c.line(4 + i, 7 + i // 2, 15, 7 + i // 2, (250, 215, 110, 255))
        c.line(4, 7, 15, 7, BROWN); c.line(15, 7, 12, 13, BROWN)

    @icon("save")
    def _(c): floppy(c)

    @icon("saveas")
    def _(c): floppy(c, 1, 1, 11, 11); c.line(8, 14, 14, 8, ORANGE); c.line(9, 14, 14, 9, ORANGE); c.set(8, 15, DARK)

    @icon("revert")
    def _(c): page(c, 5, 1, 14, 14); back_arrow(c, 6, 9)

    @icon("close")
    def _(c): page(c); cross(c, 10, 11)

    @icon("print")
    def _(c):
        c.fill(4, 1, 11, 6, CELL); c.frame(4, 1, 11, 6, GRID)
        c.fill(1, 6, 14, 11, GREY); c.frame(1, 6, 14, 11, DARK)
        c.fill(4, 10, 11, 14, CELL); c.frame(4, 10, 11, 14, GRID); c.set(12, 8, GREEN)

    @icon("quit")
    def _(c):
        c.fill(2, 1, 9, 14, BROWN); c.frame(2, 1, 9, 14, DARK); c.set(8, 8, YELLOW)
        arrow_right(c, 8, 15, 8, RED)

    @icon("openmodel")
    def _(c): pages(c, 3); arrow_up(c, 13, 3, 14, GREEN)

    @icon("savemodel")
    def _(c): pages(c, 3); floppy(c, 8, 8, 15, 15)

    @icon("revertmodel")
    def _(c): pages(c, 3); back_arrow(c, 10, 10)

    @icon("closemodel")
    def _(c): pages(c, 3); cross(c, 11, 11)

    @icon("saveall")
    def _(c): floppy(c, 5, 0, 15, 10, TEAL); floppy(c, 0, 5, 10, 15)

    @icon("revertall")
    def _(c): page(c, 6, 0, 15, 10, False); page(c, 3, 3, 12, 14, False); back_arrow(c, 8, 9)

    @icon("closeall")
    def _(c): page(c, 6, 0, 15, 10, False); page(c, 3, 3, 12, 14, False); cross(c, 8, 9); cross(c, 11, 12)

    @icon("undo")
    def _(c): back_arrow(c)

    @icon("redo")
    def _(c): forward_arrow(c)

    @icon("cut")
    def _(c):
        c.line(4, 1, 10, 10, DARK); c.line(11, 1, 5, 10, DARK)
        ring(c, 4, 12, 2, RED, 2); ring(c, 11, 12, 2, RED, 2)

    @icon("copy")
    def _(c): page(c, 1, 1, 9, 11); page(c, 6, 4, 14, 15)

    @icon("paste")
    def _(c):
        c.fill(2, 2, 12, 14, BROWN); c.fill(5, 1, 9, 3, GREY)
        page(c, 6, 5, 14, 15)

    @icon("comment")
    def _(c): text(c, 1, 4, "$", GREEN); text_lines(c, 8, 5, 15, 11, GREY)

    @icon("uncomment")
    def _(c): text(c, 1, 4, "$", GREY); text_lines(c, 8, 5, 15, 11, GREY); cross(c, 3, 7, 3, RED)

    @icon("find")
    def _(c): magnifier(c)

    @icon("findnext")
    def _(c): magnifier(c, 5, 5, 4); arrow_right(c, 7, 15, 13, GREEN)

    @icon("findprevious")
    def _(c): magnifier(c, 5, 5, 4); arrow_left(c, 7, 15, 13, GREEN)

    @icon("bookmarkon")
    def _(c): text_lines(c, 1, 3, 14, 14, LIGHT); tag(c, 4, 1, BLUE)

    @icon("bookmarkoff")
    def _(c): text_lines(c, 1, 3, 14, 14, LIGHT); tag(c, 2, 1, GREY); cross(c, 11, 11)

    @icon("bookmarktoggle")
    def _(c):
        text_lines(c, 1, 3, 14, 14, LIGHT); tag(c, 1, 1, BLUE); tag(c, 9, 1, GREY)

    @icon("batchsearch")
    def _(c):
        for y in (2, 5, 8):
            c.fill(1, y, 2, y + 1, DARK); c.line(4, y, 14, y, GREY)
        magnifier(c, 8, 9, 3)

    @icon("zoomin")
    def _(c): magnifier(c); plus(c, 6, 6, GREEN, 2)

    @icon("zoomout")
    def _(c): magnifier(c); minus(c, 6, 6, RED, 2)

    @icon("wordwrap")
    def _(c):
        c.line(1, 3, 14, 3, DARK); c.line(1, 12, 7, 12, DARK)
        arc(c, 11, 7, 4, 90, -90, BLUE, 1); c.line(11, 11, 8, 11, BLUE)
        arrow_left(c, 7, 11, 11, BLUE)

    @icon("marks")
    def _(c):
        disc(c, 6, 5, 3, DARK); c.fill(8, 2, 9, 14, DARK); c.fill(11, 2, 12, 14, DARK); c.line(6, 2, 12, 2, DARK)

    @icon("linenumbers")
    def _(c):
        text(c, 0, 0, "1", BLUE); text(c, 0, 8, "2", BLUE)
        text_lines(c, 8, 2, 15, 14, GREY)

    @icon("linehighlight")
    def _(c):
        c.fill(0, 6, 15, 9, (250, 240, 160, 255)); text_lines(c, 2, 1, 13, 14, GREY, 3)
        c.line(2, 7, 11, 7, DARK)

    @icon("gridlines")
    def _(c):
        text_lines(c, 1, 2, 14, 14, GREY, 3)
        for x in (5, 10):
            for y in range(0, 16, 2):
                c.set(x, y, BLUE)

    @icon("syntaxhighlight")
    def _(c):
        c.line(1, 3, 5, 3, BLUE); c.line(7, 3, 14, 3, GREY)
        c.line(1, 7, 5, 7, PURPLE); c.line(7, 7, 11, 7, RED)
        c.line(1, 11, 5, 11, BLUE); c.line(7, 11, 14, 11, GREEN)
        c.line(1, 14, 9, 14, GREEN)

    @icon("next")
    def _(c): c.frame(0, 3, 15, 14, GRID); c.fill(0, 1, 6, 3, GRID); arrow_right(c, 3, 13, 9, GREEN)

    @icon("previous")
    def _(c): c.frame(0, 3, 15, 14, GRID); c.fill(9, 1, 15, 3, GRID); arrow_left(c, 2, 12, 9, GREEN)

    @icon("wrench")
    def _(c):
        for i in range(9):
            c.fill(3 + i, 12 - i, 4 + i, 13 - i, GREY)
        ring(c, 12, 3, 3, GREY, 2); c.fill(12, 0, 15, 3, (0, 0, 0, 0)); c.fill(1, 12, 3, 14, DARK)

    @icon("consolidate")
    def _(c):
        page(c, 0, 0, 5, 5, False); page(c, 0, 10, 5, 15, False)
        page(c, 9, 3, 15, 12)
        c.line(6, 3, 8, 6, BLUE); c.line(6, 12, 8, 9, BLUE)

    @icon("process")
    def _(c):
        page(c, 1, 1, 10, 14)
        for i in range(5):  # a run (play) triangle
            c.line(9, 5 + i, 9 + i, 5 + i, GREEN); c.line(9, 13 - i, 9 + i, 13 - i, GREEN)

    @icon("validate")
    def _(c):
        for i in range(4):
            c.fill(2 + i, 8 + i, 3 + i, 9 + i, GREEN)
        for i in range(8):
            c.fill(6 + i, 11 - i, 7 + i, 12 - i, GREEN)

    @icon("link")
    def _(c):
        ring(c, 5, 10, 3, BLUE, 2); ring(c, 10, 5, 3, BLUE, 2); c.line(5, 10, 10, 5, DARK)

    @icon("parse")
    def _(c):
        page(c, 0, 1, 7, 14)
        arrow_right(c, 6, 11, 8, ORANGE)
        c.fill(11, 3, 15, 13, CELL); c.frame(11, 3, 15, 13, GRID); c.line(11, 6, 15, 6, GRID); c.line(11, 9, 15, 9, GRID)

    @icon("template")
    def _(c):
        page(c, lines=False)
        for y in (6, 9, 12):
            for x in range(5, 11, 2):
                c.set(x, y, BLUE)
            c.set(5, y - 1, BLUE); c.set(10, y - 1, BLUE)

    @icon("bug")
    def _(c):
        disc(c, 8, 9, 4, RED); disc(c, 8, 3, 2, DARK); c.line(8, 5, 8, 13, DARK)
        for y in (7, 10, 13):
            c.line(1, y - 1, 4, y, DARK); c.line(14, y - 1, 11, y, DARK)

    @icon("settings")
    def _(c): gear(c, 8, 8, GREY)

    @icon("help")
    def _(c): disc(c, 8, 8, 7, BLUE); help_mark(c)

    @icon("goto")
    def _(c): page(c, 1, 1, 10, 14); arrow_right(c, 6, 15, 9, GREEN)

    @icon("controlpanel")
    def _(c):
        for x, knob in ((3, 5), (8, 10), (13, 4)):
            c.line(x, 1, x, 14, GREY); c.fill(x - 2, knob - 1, x + 2, knob + 1, BLUE)

    for name, draw in icons.items():
        c = Canvas(16)
        draw(c)
        c.save(name + ".png")
    return sorted(icons)


def help_mark(c):
    """A white question mark on the help disc."""
    for row, bits in enumerate(["0110", "1001", "0001", "0010", "0100", "0000", "0100"]):
        for col, bit in enumerate(bits):
            if bit == "1":
                c.set(6 + col, 4 + row, WHITE)
                c.set(7 + col, 4 + row, WHITE)


def logo(c, x0, y0, size):
    """A card of fixed-width fields with a corner seal: the program's mark."""
    s = size / 64.0

    def px(v):
        return round(v * s)

    c.fill(x0 + px(4), y0 + px(8), x0 + px(59), y0 + px(55), NAVY)
    c.fill(x0 + px(8), y0 + px(12), x0 + px(55), y0 + px(51), CELL)
    for row in range(4):
        y = y0 + px(17 + row * 9)
        for col in range(6):
            x = x0 + px(11 + col * 7.5)
            c.fill(x, y, x + px(5), y + px(4), ROW if (row + col) % 2 else (120, 160, 220, 255))
    disc(c, x0 + px(52), y0 + px(50), px(10), ORANGE)
    disc(c, x0 + px(52), y0 + px(50), px(5), YELLOW)


def draw_icon_and_splash():
    c = Canvas(64, 64)
    logo(c, 0, 0, 64)
    c.save("icon.png")

    width, height = 420, 240
    c = Canvas(width, height)
    for y in range(height):  # a light vertical gradient
        shade = 255 - y * 30 // height
        c.fill(0, y, width - 1, y, (shade, shade, 255, 255))
    c.fill(0, 0, width - 1, 7, NAVY)
    c.frame(0, 0, width - 1, height - 1, NAVY)
    logo(c, 28, 40, 96)
    text(c, 148, 62, "CORVALE", NAVY, 6)
    text(c, 150, 124, "NASTRAN FILE EDITOR", DARK, 2)
    for col in range(10):  # the eight-column field ruler of a card
        x = 28 + col * 36
        c.line(x, 170, x, 178, GREY)
    c.line(28, 178, 28 + 9 * 36, 178, GREY)
    c.save("splash.png")


def main():
    use_output_folder()
    draw_icons()
    draw_icon_and_splash()


if __name__ == "__main__":
    main()
