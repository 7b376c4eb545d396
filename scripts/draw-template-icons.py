#!/usr/bin/python3
"""Draws the icons of the template tool into resources/icons/ as small RGBA PNG files.

Run from anywhere: scripts/draw-template-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, GRID, CELL, ROW, DARK, BLUE, WHITE


def main():
    use_output_folder()

    c = Canvas(16)  # a table with an eye over it
    c.fill(1, 1, 14, 14, CELL)
    c.fill(2, 2, 13, 4, ROW)
    for y in (5, 9):
        c.line(1, y, 14, y, GRID)
    c.line(5, 1, 5, 14, GRID)
    c.frame(1, 1, 14, 14, GRID)
    for x in range(3, 13):  # the eye's outline: an almond between rows 7 and 13
        d = min(x - 3, 12 - x)
        half = min(3, 1 + d // 1) if d < 3 else 3
        c.set(x, 10 - half, DARK)
        c.set(x, 10 + half, DARK)
        for y in range(10 - half + 1, 10 + half):
            c.set(x, y, WHITE)
    c.fill(6, 8, 9, 12, BLUE)
    c.fill(7, 9, 8, 11, DARK)
    c.save("view16.png")


if __name__ == "__main__":
    main()
