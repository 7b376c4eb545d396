/*
 * Turns a theme number into a widget style and an optional dark look, and installs both on the
 * application. apply() gets the style name and the dark flag from choice(); a light theme changes
 * at most the style. A dark one wraps the style in DarkIconStyle, then derives the style sheet and
 * the palette from the palette in force after that, so the order of these steps matters.
 */
#include "app/theme.h"

#include "app/darkiconstyle.h"
#include "core/settings/settingstable.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

Theme::Choice Theme::choice(int theme)
{
    // Themes 4 and 5 are the dark forms of 1 and 2. Any other number keeps the platform's style,
    // and the settings table decides whether it is dark.
    switch (theme) {
    case 1:
        return {QStringLiteral("windows"), false};
    case 2:
        return {QStringLiteral("fusion"), false};
    case 4:
        return {QStringLiteral("windows"), true};
    case 5:
        return {QStringLiteral("fusion"), true};
    default:
        return {QString(), SettingsTable::isDarkTheme(theme)};
    }
}

QString Theme::darkStyleSheet(const QColor &highlight)
{
    return QStringLiteral("* {color: #c0c0c0;}"
                          "*:disabled {color: #707070; font-style: normal;}"
                          "QMenu, QRadioButton, QCheckBox, QPushButton {background: #404040;}"
                          "QWidget::item:selected {background: ")
        + highlight.name()
        + QStringLiteral(";}"
                         "QWidget::item:disabled:selected {background: #505050;}");
}

QPalette Theme::darkPalette(const QPalette &base)
{
    QPalette palette = base;
    palette.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    // A colour set without a group goes to every group, so the disabled shade has to follow the
    // general one or it would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0x60, 0x60, 0x60));
    palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    // Reads the Base set just above: 0x20 lightened by 150 % gives 0x30.
    palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Base).lighter(150));
    palette.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Link, palette.color(QPalette::Link).lighter(150));
    palette.setColor(QPalette::LinkVisited, palette.color(QPalette::LinkVisited).lighter(150));
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Midlight, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Light, QColor(0x70, 0x70, 0x70));
    return palette;
}

void Theme::apply(QApplication &application, int theme)
{
    const Choice wanted = choice(theme);
    // The factory returns null for a style it does not know; a light theme then leaves the current
    // style alone, and a dark one wraps a new instance of it.
    QStyle *style = wanted.styleName.isEmpty() ? nullptr : QStyleFactory::create(wanted.styleName);
    if (!wanted.dark) {
        if (style)
            QApplication::setStyle(style);
        return;
    }
    // Dark symbols of the style and of the program are drawn light on the dark palette.
    if (!style)
        style = QStyleFactory::create(QApplication::style()->objectName());
    QApplication::setStyle(new DarkIconStyle(style));
    // Read only now, because setting a style can change the application's palette.
    const QPalette current = QApplication::palette();
    application.setStyleSheet(darkStyleSheet(current.color(QPalette::Highlight)));
    QApplication::setPalette(darkPalette(current));
}
