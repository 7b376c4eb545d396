#ifndef ZOOMFONT_H
#define ZOOMFONT_H

#include <QFont>

// The point size an editor's font takes at a zoom: z % of the base size, in whole points where
// that draws the text at a size of its own. Full hinting draws whole pixels, so that two point
// sizes may lay text out alike (the width of a column and the height of a line the same); the
// step next to the base size then takes a size between its neighbours that draws like neither.
class ZoomFont
{
public:
    // Zoom steps are this many percent apart (the zoom box, Ctrl and the wheel).
    static constexpr int step = 10;

    // The point size for zoom z % of basePointSize, for a font like font.
    static qreal pointSize(const QFont &font, int basePointSize, int z);

    // How a size lays text out: the advance of "0" and the line height, in pixels.
    struct Look
    {
        int width = 0;
        int height = 0;
        bool operator==(const Look &other) const { return width == other.width && height == other.height; }
        bool operator!=(const Look &other) const { return !(*this == other); }
    };
    static Look look(const QFont &font, qreal pointSize);
};

#endif // ZOOMFONT_H
