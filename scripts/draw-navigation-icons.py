#!/usr/bin/env python3
"""Draws the Back and Forward icons shared by the docks into resources/icons/.

Run from anywhere: python3 scripts/draw-navigation-icons.py
"""
import os

from iconcanvas import ICON_DIR, Canvas, BLUE, arrow_left, arrow_right


def main():
    os.makedirs(ICON_DIR, exist_ok=True)
    c = Canvas(16); arrow_left(c, 1, 14, 8, BLUE); c.save("back16.png")
    c = Canvas(16); arrow_right(c, 1, 14, 8, BLUE); c.save("forward16.png")


if __name__ == "__main__":
    main()
