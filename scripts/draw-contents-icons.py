#!/usr/bin/python3
"""Draws the icons of the contents outline dock into resources/icons/.

Run from anywhere: scripts/draw-contents-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, GRID, ROW, BLUE, DARK



def entry(c, x, y, colour, length):
    """An outline entry: a bullet and its label bar."""
    c.fill(x, y, x + 2, y + 2, colour)
    c.fill(x + 4, y + 1, min(15, x + 4 + length), y + 1, DARK)


def main():
    use_output_folder()

    # Group consecutive: a head entry with two equal entries folded under it.
    c = Canvas(16)
    entry(c, 1, 1, BLUE, 9)
    c.line(2, 4, 2, 12, GRID)
    for y in (7, 12):
        c.line(3, y, 5, y, GRID)
        entry(c, 6, y - 1, ROW, 5)
    c.save("group16.png")


if __name__ == "__main__":
    main()
