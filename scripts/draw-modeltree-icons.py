#!/usr/bin/python3
"""Draws the icons of the model tree dock and the card table into resources/icons/.

Run from anywhere: scripts/draw-modeltree-icons.py [output-folder]  (default resources/icons)
"""

from iconcanvas import Canvas, use_output_folder, arrow_right, GRID, CELL, GREEN, BLUE, BROWN, \
    YELLOW, DARK, HOLLOW



def main():
    use_output_folder()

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

    # Anchor: a ring, a shank and curved flukes.
    c = Canvas(16)
    c.frame(6, 1, 9, 4, DARK)
    c.fill(7, 5, 8, 13, DARK)
    c.line(4, 6, 11, 6, DARK)
    c.line(2, 9, 4, 12, DARK)
    c.line(13, 9, 11, 12, DARK)
    c.line(5, 13, 10, 13, DARK)
    c.line(4, 12, 5, 13, DARK)
    c.line(11, 12, 10, 13, DARK)
    c.save("anchor16.png")

    # Root folder: a folder with a green dot at its root corner.
    c = Canvas(16)
    c.fill(1, 3, 6, 4, YELLOW)
    c.fill(1, 5, 14, 13, YELLOW)
    c.frame(1, 5, 14, 13, BROWN)
    c.line(1, 3, 6, 3, BROWN)
    c.line(1, 3, 1, 5, BROWN)
    c.fill(3, 8, 6, 11, GREEN)
    c.save("root16.png")

    # Expand and collapse: a plus and a minus in a box.
    for name, plus in (("plus16.png", True), ("minus16.png", False)):
        c = Canvas(16)
        c.fill(2, 2, 13, 13, CELL)
        c.frame(2, 2, 13, 13, GRID)
        c.fill(4, 7, 11, 8, BLUE)
        if plus:
            c.fill(7, 4, 8, 11, BLUE)
        c.save(name)

    # Card view: a card of field cells, the first one blue.
    c = Canvas(16)
    c.fill(0, 4, 15, 11, CELL)
    c.frame(0, 4, 15, 11, GRID)
    for x in (4, 8, 12):
        c.line(x, 4, x, 11, GRID)
    c.fill(1, 5, 3, 10, BLUE)
    c.save("card.png")

    # Consolidate: three sheets joined into one by an arrow.
    c = Canvas(16)
    for y in (1, 6, 11):
        c.fill(0, y, 5, y + 3, CELL)
        c.frame(0, y, 5, y + 3, GRID)
    arrow_right(c, 6, 9, 7, GREEN)
    c.fill(10, 2, 15, 13, CELL)
    c.frame(10, 2, 15, 13, GRID)
    c.save("consolidate16.png")

    # Export: a sheet with an arrow leaving it to the right.
    c = Canvas(16)
    c.fill(1, 1, 10, 14, CELL)
    c.frame(1, 1, 10, 14, GRID)
    for y in (4, 7, 10):
        c.line(3, y, 7, y, DARK)
    arrow_right(c, 6, 15, 8, GREEN)
    c.save("export2_16.png")


if __name__ == "__main__":
    main()
