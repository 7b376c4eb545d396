#!/usr/bin/python3
"""Draws the icons of the file list and file browser docks into resources/icons/.

Run from anywhere: scripts/draw-filedock-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, text, arrow_up, arrow_down, GRID, CELL, GREEN, \
    RED, BLUE, BROWN, YELLOW, DARK, PAPER, SHADE, FUNNEL



def page(c, x0=2, y0=1, x1=13, y1=14):
    """A sheet of paper with a folded top right corner."""
    c.fill(x0, y0, x1, y1, PAPER)
    c.frame(x0, y0, x1, y1, GRID)
    for i in range(4):
        c.line(x1 - 3 + i, y0, x1, y0 + 3 - i, (0, 0, 0, 0))
    c.line(x1 - 3, y0, x1 - 3, y0 + 3, GRID)
    c.line(x1 - 3, y0 + 3, x1, y0 + 3, GRID)
    c.line(x1 - 3, y0, x1, y0 + 3, GRID)


def folder(c, x0=1, y0=3, x1=14, y1=13):
    c.fill(x0, y0, x0 + 5, y0 + 1, YELLOW)
    c.fill(x0, y0 + 2, x1, y1, YELLOW)
    c.frame(x0, y0 + 2, x1, y1, BROWN)
    c.line(x0, y0, x0 + 5, y0, BROWN)
    c.line(x0, y0, x0, y0 + 2, BROWN)
    c.line(x0 + 5, y0, x0 + 6, y0 + 2, BROWN)


def bars(c, lengths, colour=DARK):
    """Horizontal bars, one per length, from the top, left aligned."""
    for row, length in enumerate(lengths):
        y = 2 + row * 3
        c.fill(1, y, length, y + 1, colour)


def main():
    use_output_folder()

    # File types of the file list: a mesh for models, a curve for results, lines for other text.
    c = Canvas(16); page(c)
    for x in (4, 7, 10):
        c.line(x, 5, x, 12, BLUE)
    for y in (6, 9, 12):
        c.line(4, y, 11, y, BLUE)
    c.save("filemodel_16.png")

    c = Canvas(16); page(c)
    c.line(4, 12, 11, 12, DARK); c.line(4, 5, 4, 12, DARK)
    for x, y in ((5, 11), (6, 9), (7, 8), (8, 8), (9, 9), (10, 7), (11, 5)):
        c.set(x, y, RED); c.set(x, y - 1, RED)
    c.save("fileresult_16.png")

    c = Canvas(16); page(c)
    for y in (5, 7, 9, 11):
        c.line(4, y, 10 if y != 11 else 8, y, SHADE)
    c.save("fileunknown_16.png")

    # File list tool bar.
    c = Canvas(16)  # a path: folder, slash, folder, slash, file
    c.fill(0, 9, 3, 13, YELLOW); c.frame(0, 9, 3, 13, BROWN)
    c.line(4, 13, 6, 8, DARK)
    c.fill(6, 9, 9, 13, YELLOW); c.frame(6, 9, 9, 13, BROWN)
    c.line(10, 13, 12, 8, DARK)
    c.fill(12, 8, 15, 13, PAPER); c.frame(12, 8, 15, 13, GRID)
    c.line(0, 3, 15, 3, BLUE); c.line(0, 4, 15, 4, BLUE)
    c.save("fullpath16.png")

    c = Canvas(16); bars(c, (3, 5, 7, 9), DARK); arrow_up(c, 13, 1, 14, GREEN); c.save("sortascending16.png")
    c = Canvas(16); bars(c, (9, 7, 5, 3), DARK); arrow_down(c, 13, 1, 14, GREEN)
    c.save("sortdescending16.png")

    # File browser tool bar.
    c = Canvas(16); folder(c, 0, 5, 12, 15); arrow_up(c, 11, 0, 9, GREEN); c.save("up16.png")

    c = Canvas(16); folder(c, 0, 2, 13, 12)  # a folder with a magnifying glass
    c.frame(8, 8, 12, 12, DARK); c.fill(9, 9, 11, 11, CELL)
    c.line(12, 12, 15, 15, DARK); c.line(13, 12, 15, 14, DARK)
    c.save("browse16.png")

    c = Canvas(16)  # a funnel
    for i in range(6):
        c.line(1 + i, 2 + i, 14 - i, 2 + i, FUNNEL)
    c.line(1, 2, 14, 2, DARK)
    c.fill(6, 8, 9, 14, FUNNEL)
    c.line(6, 14, 9, 14, DARK)
    c.save("filter16.png")


if __name__ == "__main__":
    main()
