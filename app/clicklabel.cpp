/*
 * Colours a label by its state: the constructor and a toggling double-click both go through
 * setActive, which stores the state and rebuilds the style sheet.
 */
#include "app/clicklabel.h"

#include <QPalette>

ClickLabel::ClickLabel(const QString &text, bool toggles, QWidget *parent) : QLabel(text, parent), toggling(toggles)
{
    setActive(false);
}

QString ClickLabel::styleSheetFor(bool active)
{
    // Read when this runs: a later change of the application's palette shows only once the style
    // sheet is set again.
    const QPalette palette;
    const QColor colour
        = active ? palette.color(QPalette::WindowText) : palette.color(QPalette::Disabled, QPalette::WindowText);
    return QStringLiteral("color : ") + colour.name();
}

void ClickLabel::setActive(bool isActive)
{
    active = isActive;
    setStyleSheet(styleSheetFor(active));
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (toggling)
        setActive(!active);
    emit triggered(active);
    QLabel::mouseDoubleClickEvent(event);
}
