#!/usr/bin/python3
"""Draws the history and favourites icons of the find and replace dialog into resources/icons/.

Run from anywhere: scripts/draw-search-icons.py [output-folder]  (default resources/icons)
"""
import math

from iconcanvas import Canvas, use_output_folder, BLUE, BROWN, YELLOW, DARK, PAPER



def main():
    use_output_folder()

    # History: a clock face with its hands at ten past ten.
    c = Canvas(16)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 6.0:
                c.set(x, y, PAPER)
            if 6.0 < d <= 7.4:
                c.set(x, y, BLUE)
    c.line(8, 3, 8, 8, DARK)
    c.line(8, 8, 11, 8, DARK)
    c.save("history16.png")

    # Favourites: a five-pointed star, filled, with a darker rim.
    c = Canvas(16)
    points = []
    for i in range(10):
        r = 7.4 if i % 2 == 0 else 3.0
        a = -math.pi / 2 + i * math.pi / 5
        points.append((7.5 + r * math.cos(a), 8.0 + r * math.sin(a)))
    for y in range(16):
        for x in range(16):
            if inside(points, x + 0.5, y + 0.5):
                c.set(x, y, YELLOW)
    for i in range(10):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % 10]
        steps = 12
        for s in range(steps + 1):
            t = s / steps
            c.set(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), BROWN)
    c.save("favorite16.png")


def inside(polygon, x, y):
    """Even-odd rule."""
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


if __name__ == "__main__":
    main()
