/*
 * Picks the point size for a zoom step by measuring how candidate sizes would draw. The plain
 * whole size is kept unless it looks the same as the neighbour step nearer the base; then quarter
 * sizes between both neighbours are measured with look() and the one closest to the wanted
 * proportions wins.
 */
#include "editor/zoomfont.h"

#include <QFontMetrics>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

// The division rounds down: 90 % of 9 is 810 / 100 = 8. The lower limit of 1 keeps the size valid
// for a font at very small zooms.
int plainSize(int basePointSize, int z)
{
    return qMax(1, z * basePointSize / 100);
}

// Sizes between two whole point sizes are tried in quarter points.
constexpr qreal quarter = 0.25;

} // namespace

ZoomFont::Look ZoomFont::look(const QFont &font, qreal pointSize)
{
    QFont probe = font;
    probe.setHintingPreference(QFont::PreferFullHinting);
    probe.setPointSizeF(pointSize);
    const QFontMetrics metrics(probe);
    return {metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()};
}

qreal ZoomFont::pointSize(const QFont &font, int basePointSize, int z)
{
    const int plain = plainSize(basePointSize, z);
    if (plain == basePointSize)
        return plain;
    // The neighbour step toward the base size keeps its own size; this one gives way.
    const bool below = z < 100;
    // With base 10 and z 90 the plain size is 9, inner is 10 (z 100) and outer is 8 (z 80), so
    // 8.25 to 9.75 are tried.
    const int inner = plainSize(basePointSize, below ? z + step : z - step);
    const Look innerLook = look(font, inner);
    if (look(font, plain) != innerLook)
        return plain;
    const int outer = plainSize(basePointSize, below ? z - step : z + step);
    const Look outerLook = look(font, outer);
    const Look base = look(font, basePointSize);
    const qreal wantedWidth = base.width * z / 100.0;
    const qreal wantedHeight = base.height * z / 100.0;
    qreal best = plain;
    qreal bestWidthOff = std::numeric_limits<qreal>::max();
    qreal bestHeightOff = bestWidthOff;
    const int low = qMin(inner, outer);
    const int high = qMax(inner, outer);
    for (qreal size = low + quarter; size < high; size += quarter) {
        const Look drawn = look(font, size);
        // A size that looks like either neighbour would make two zoom steps look the same.
        if (drawn == innerLook || drawn == outerLook)
            continue;
        const qreal widthOff = std::abs(drawn.width - wantedWidth);
        const qreal heightOff = std::abs(drawn.height - wantedHeight);
        // The width first, then the line height, then the size nearest the plain one.
        const bool better = widthOff < bestWidthOff - 0.001
            || (widthOff < bestWidthOff + 0.001
                && (heightOff < bestHeightOff - 0.001
                    || (heightOff < bestHeightOff + 0.001 && std::abs(size - plain) < std::abs(best - plain))));
        if (better) {
            best = size;
            bestWidthOff = widthOff;
            bestHeightOff = heightOff;
        }
    }
    // Still the plain size when no size in between had a look of its own.
    return best;
}
