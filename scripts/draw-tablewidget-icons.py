#!/usr/bin/python3
"""Draws the tool icons of the table widget into resources/icons/ as small RGBA PNG files.

Run from anywhere: scripts/draw-tablewidget-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, arrow_up, arrow_down, arrow_right, GRID, CELL, \
    ROW, GREEN, RED, BLUE, BROWN, YELLOW, DARK



def table(c, x0=1, y0=1, x1=11, y1=11, rows=3, highlight=None):
    """A small grid of `rows` rows and two columns; `highlight` row index filled."""
    c.fill(x0, y0, x1, y1, CELL)
    height = (y1 - y0) // rows
    for r in range(rows):
        top = y0 + r * height
        if r == highlight:
            c.fill(x0 + 1, top + 1, x1 - 1, top + height - 1, ROW)
        c.line(x0, top, x1, top, GRID)
    c.frame(x0, y0, x1, y1, GRID)
    c.line((x0 + x1) // 2, y0, (x0 + x1) // 2, y1, GRID)


def plus(c, cx, cy, colour=GREEN):
    c.fill(cx - 3, cy - 1, cx + 3, cy + 1, colour)
    c.fill(cx - 1, cy - 3, cx + 1, cy + 3, colour)


def cross(c, cx, cy, colour=RED):
    for d in range(-3, 4):
        for w in (0, 1):
            c.set(cx + d + w, cy + d, colour)
            c.set(cx + d + w, cy - d, colour)


def main():
    use_output_folder()

    c = Canvas(16); table(c); plus(c, 12, 12); c.save("rowadd16.png")

    c = Canvas(16); table(c, highlight=1); c.fill(5, 9, 14, 14, CELL); c.frame(5, 9, 14, 14, GRID)
    c.fill(6, 10, 13, 13, ROW); c.save("rowcopy16.png")

    c = Canvas(16); table(c, 1, 1, 10, 14, rows=4, highlight=1); arrow_up(c, 13, 1, 14, BLUE); c.save("rowmoveup16.png")

    c = Canvas(16); table(c, 1, 1, 10, 14, rows=4, highlight=2); arrow_down(c, 13, 1, 14, BLUE)
    c.save("rowmovedown16.png")

    c = Canvas(16); table(c, 4, 4, 14, 14, highlight=0); arrow_right(c, 0, 6, 2, GREEN); c.save("rowinsertbefore16.png")

    c = Canvas(16); table(c, 4, 1, 14, 11, highlight=2); arrow_right(c, 0, 6, 13, GREEN); c.save("rowinsertafter16.png")

    c = Canvas(16); table(c, highlight=1); cross(c, 11, 11); c.save("rowdelete16.png")

    c = Canvas(16)  # a broom: handle and bristles
    c.line(13, 1, 6, 8, BROWN); c.line(14, 2, 7, 9, BROWN)
    for i in range(6):
        c.line(5 - i // 2, 8 + i, 8 + i // 2 + 2, 8 + i, YELLOW)
    c.line(3, 14, 11, 14, BROWN)
    c.save("tidy16.png")

    c = Canvas(16); table(c, 5, 3, 15, 13); arrow_right(c, 0, 8, 8, GREEN); c.save("import16.png")

    c = Canvas(16); table(c, 0, 3, 10, 13); arrow_right(c, 7, 15, 8, BLUE); c.save("export16.png")

    c = Canvas(16)  # a grid of two columns and a new third one
    c.fill(1, 1, 9, 14, CELL); c.frame(1, 1, 9, 14, GRID); c.line(5, 1, 5, 14, GRID)
    for y in (5, 9):
        c.line(1, y, 9, y, GRID)
    c.fill(10, 1, 13, 14, ROW); c.frame(9, 1, 13, 14, GRID); plus(c, 12, 11)
    c.save("coladd16.png")

    c = Canvas(24)  # an open folder with three dots
    c.fill(2, 6, 10, 8, YELLOW); c.fill(2, 8, 21, 19, YELLOW); c.frame(2, 8, 21, 19, BROWN)
    c.line(2, 6, 10, 6, BROWN); c.line(2, 6, 2, 8, BROWN); c.line(10, 6, 11, 8, BROWN)
    for x in (7, 11, 15):
        c.fill(x, 13, x + 1, 14, DARK)
    c.save("browsebtn24.png")


if __name__ == "__main__":
    main()
