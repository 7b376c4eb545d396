#ifndef DARKICONSTYLE_H
#define DARKICONSTYLE_H

#include <QImage>
#include <QPixmap>
#include <QProxyStyle>

// The widget style under the dark palette. Dark symbols (the anchor, the formatting marks, Qt's
// own tab close and tool-bar extension buttons) would nearly vanish on dark grey: they are drawn
// with their lightness inverted, hues kept. Coloured pictures drawn with dark grey strokes (the
// magnifier of Find, the line of Word Wrap) keep their light parts and have their dark parts
// inverted so; other coloured pictures, also ones with a thin dark outline, are drawn as they are.
class DarkIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes the base style over; null: the application's default style.
    explicit DarkIconStyle(QStyle *base = nullptr);

    // Whether a picture is a dark symbol: at least 80 % of its opaque part has an HSL lightness
    // below 0.3.
    static bool isDark(const QImage &image);
    // Whether a picture is drawn with dark grey strokes: at least 20 % of its opaque part is grey
    // (HSL saturation below 0.25) with a lightness below 0.3.
    static bool hasDarkStrokes(const QImage &image);
    // The picture with the lightness L of each pixel not lighter than below drawn as 0.8 x (1 - L):
    // black becomes light grey.
    static QImage lightened(const QImage &image, qreal below = 1.0);
    // The picture as this style draws it: lightened when dark, its dark parts lightened when it
    // has dark strokes, else the same; cached.
    static QPixmap shown(const QPixmap &pixmap);

    void drawItemPixmap(QPainter *painter, const QRect &rect, int alignment, const QPixmap &pixmap) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

#endif // DARKICONSTYLE_H
