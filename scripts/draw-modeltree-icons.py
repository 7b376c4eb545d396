#!/usr/bin/env python3
"""Draws the icons of the card table into resources/icons/.

Run from anywhere: python3 scripts/draw-modeltree-icons.py
"""
import os

from iconcanvas import ICON_DIR, Canvas, GRID

HOLLOW = (235, 235, 235, 255)


def main():
    os.makedirs(ICON_DIR, exist_ok=True)

    # A column that filters nothing: the outline of the filter funnel, without fill.
    c = Canvas(16)
    c.line(1, 2, 14, 2, GRID)
    for i in range(1, 6):
        c.line(2 + i, 2 + i, 13 - i, 2 + i, HOLLOW)
        c.set(1 + i, 2 + i, GRID)
        c.set(14 - i, 2 + i, GRID)
    c.line(6, 8, 6, 14, GRID)
    c.line(9, 8, 9, 14, GRID)
    c.fill(7, 8, 8, 13, HOLLOW)
    c.line(6, 14, 9, 14, GRID)
    c.save("filteroff_16.png")


if __name__ == "__main__":
    main()
