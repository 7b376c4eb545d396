#!/usr/bin/python3
"""Draws the card helper's tool-bar icons (refresh, validate, zoom in, zoom out) into resources/icons/.

Run from anywhere: scripts/draw-cardhelper-icons.py [output-folder]  (default resources/icons)
"""
import math

from iconcanvas import Canvas, use_output_folder, CELL, GREEN, BLUE, DARK


def ring(c, cx, cy, radius, width, colour, start_deg=0, end_deg=360):
    """A ring (or an arc of one) drawn pixel by pixel; angles counter-clockwise from 3 o'clock."""
    for y in range(c.size):
        for x in range(c.size):
            dx, dy = x + 0.5 - cx, cy - (y + 0.5)
            distance = math.hypot(dx, dy)
            if abs(distance - radius) > width / 2:
                continue
            angle = math.degrees(math.atan2(dy, dx)) % 360
            if start_deg <= angle <= end_deg:
                c.set(x, y, colour)


def disc(c, cx, cy, radius, colour):
    for y in range(c.size):
        for x in range(c.size):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius:
                c.set(x, y, colour)


def refresh():
    c = Canvas(16)
    ring(c, 8, 8, 5.5, 2.2, GREEN, 40, 320)
    # Arrow head at the upper end of the arc, pointing down into the gap.
    for i in range(4):
        c.line(10 + i, 1 + i, 15 - i, 1 + i, GREEN)
    c.fill(12, 1, 13, 5, GREEN)
    c.save("refresh16.png")


def validate():
    c = Canvas(16)
    for offset in range(3):
        c.line(2, 8 + offset, 6, 12 + offset, GREEN)
        c.line(6, 12 + offset, 13, 3 + offset, GREEN)
    c.save("validate16.png")


def magnifier(plus):
    c = Canvas(16)
    disc(c, 6.5, 6.5, 4.5, CELL)
    ring(c, 6.5, 6.5, 4.8, 1.6, DARK)
    for offset in range(3):
        c.line(10 + offset, 11, 14 + offset, 15, DARK)
        c.line(10, 11 + offset, 14, 15 + offset, DARK)
    c.fill(4, 6, 9, 7, BLUE)
    if plus:
        c.fill(6, 4, 7, 9, BLUE)
    c.save("zoomin16.png" if plus else "zoomout16.png")


def main():
    use_output_folder()
    refresh()
    validate()
    magnifier(True)
    magnifier(False)


if __name__ == "__main__":
    main()
