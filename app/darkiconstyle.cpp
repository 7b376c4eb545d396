/*
 * Swaps pictures for lightened copies just before the base style draws them. Both drawing
 * overrides pass pictures through shown, which looks in the pixmap cache, then judges the picture
 * with isDark and, failing that, hasDarkStrokes, and has lightened do the inversion. Both tests
 * weigh pixels by their alpha, so that transparent surroundings do not count and soft edges count
 * in part.
 */
#include "app/darkiconstyle.h"

#include <QColor>
#include <QIcon>
#include <QPixmapCache>
#include <QStyleOption>

namespace {

// A pixel below this lightness is dark; a picture is dark when such pixels make this share of it.
constexpr qreal darkPixel = 0.3;
constexpr qreal darkShare = 0.8;
constexpr qreal lightest = 0.8;
// Grey strokes: pixels this little saturated and darker than darkPixel, making this share of it.
constexpr qreal greySaturation = 0.25;
constexpr qreal strokeShare = 0.2;
// The parts of a picture with strokes that nearly vanish on the dark background.
constexpr qreal faintPart = 0.45;

} // namespace

DarkIconStyle::DarkIconStyle(QStyle *base) : QProxyStyle(base) { }

bool DarkIconStyle::isDark(const QImage &image)
{
    // In this format a line can be read as QRgb, and the colours are not multiplied by alpha, so
    // that a half-transparent edge keeps its true lightness.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    qreal dark = 0;
    qreal weight = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]);
            if (colour.lightnessF() < darkPixel)
                dark += colour.alphaF();
            weight += colour.alphaF();
        }
    }
    // An empty or fully transparent picture has weight 0 and is not dark. With 75 opaque black and
    // 25 opaque white pixels the share is 0.75, below 0.8: not dark either.
    return weight > 0 && dark / weight >= darkShare;
}

bool DarkIconStyle::hasDarkStrokes(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    qreal strokes = 0;
    qreal weight = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]).toHsl();
            if (colour.lightnessF() < darkPixel && colour.hslSaturationF() < greySaturation)
                strokes += colour.alphaF();
            weight += colour.alphaF();
        }
    }
    return weight > 0 && strokes / weight >= strokeShare;
}

QImage DarkIconStyle::lightened(const QImage &image, qreal below)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            QColor colour = QColor::fromRgba(line[x]).toHsl();
            if (colour.lightnessF() > below)
                continue;
            // Lightness 0 becomes 0.8, 0.2 becomes 0.64 and 1 becomes 0. With faintPart as the
            // bound, 0.45 becomes 0.44 and lighter pixels were skipped above.
            colour.setHslF(colour.hslHueF(), colour.hslSaturationF(), lightest * (1 - colour.lightnessF()),
                           colour.alphaF());
            line[x] = colour.rgba();
        }
    }
    return pixels;
}

QPixmap DarkIconStyle::shown(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    // A pixmap's cache key changes with its contents, so that an altered picture does not find its
    // old copy.
    const QString key = QStringLiteral("corvale-dark-%1").arg(pixmap.cacheKey());
    QPixmap drawn;
    if (QPixmapCache::find(key, &drawn))
        return drawn;
    const QImage image = pixmap.toImage();
    // Asked first: a black symbol passes hasDarkStrokes too, but would then keep its parts lighter
    // than 0.45. The picture of 75 black and 25 white pixels fails here and passes there: its
    // black is inverted, its white stays.
    if (isDark(image))
        drawn = QPixmap::fromImage(lightened(image));
    else if (hasDarkStrokes(image))
        drawn = QPixmap::fromImage(lightened(image, faintPart));
    else
        drawn = pixmap;
    // The drawn size is pixels divided by this ratio: 32 pixels at ratio 2 must still take 16.
    drawn.setDevicePixelRatio(pixmap.devicePixelRatio());
    QPixmapCache::insert(key, drawn);
    return drawn;
}

void DarkIconStyle::drawItemPixmap(QPainter *painter, const QRect &rect, int alignment, const QPixmap &pixmap) const
{
    QProxyStyle::drawItemPixmap(painter, rect, alignment, shown(pixmap));
}

void DarkIconStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    // Menus draw their icons themselves, not through drawItemPixmap.
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option); item && !item->icon.isNull()) {
            // The option is const and the caller's, so a copy carries the new icon.
            QStyleOptionMenuItem lighter(*item);
            const int size = pixelMetric(PM_SmallIconSize, option, widget);
            QIcon icon;
            // Disabled is left out: QIcon derives that picture from the ones added here.
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
                icon.addPixmap(shown(item->icon.pixmap(size, mode, QIcon::Off)), mode, QIcon::Off);
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
                icon.addPixmap(shown(item->icon.pixmap(size, mode, QIcon::On)), mode, QIcon::On);
            lighter.icon = icon;
            QProxyStyle::drawControl(element, &lighter, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
