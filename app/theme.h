#ifndef THEME_H
#define THEME_H

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

// The widget style and the optional dark palette picked by the "rezave/theme" setting.
class Theme
{
public:
    // What a theme value asks for: a style name (empty: keep the platform's style) and whether the
    // dark palette goes on top.
    struct Choice
    {
        QString styleName;
        bool dark = false;
    };

    static Choice choice(int theme);

    // The application style sheet of the dark theme; highlight is the selection colour to keep.
    static QString darkStyleSheet(const QColor &highlight);
    // The dark palette built over the palette in force once the style is set.
    static QPalette darkPalette(const QPalette &base);

    // Sets the style of the choice, then (when dark) the style sheet and the dark palette.
    static void apply(QApplication &application, int theme);
};

#endif // THEME_H
