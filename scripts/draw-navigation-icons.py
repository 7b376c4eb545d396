#!/usr/bin/python3
"""Draws the Back and Forward icons shared by the docks, and the help window's larger-headed
Back and Forward icons, into resources/icons/.

Run from anywhere: scripts/draw-navigation-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, arrow_left, arrow_right, GREEN, BLUE


def main():
    use_output_folder()
    c = Canvas(16); arrow_left(c, 1, 14, 8, BLUE); c.save("back16.png")
    c = Canvas(16); arrow_right(c, 1, 14, 8, BLUE); c.save("forward16.png")
    c = Canvas(16); wide_arrow(c, -1, GREEN); c.save("back.png")
    c = Canvas(16); wide_arrow(c, 1, GREEN); c.save("forward.png")


def wide_arrow(c, direction, colour):
    """A thick arrow with a head of the full icon height; direction -1 points left, 1 right."""
    for i in range(8):
        x = 8 + direction * (7 - i)
        c.line(x, 8 - i, x, 7 + i, colour)
    shaft = (9, 14) if direction < 0 else (1, 6)
    c.fill(shaft[0], 5, shaft[1], 10, colour)


if __name__ == "__main__":
    main()
