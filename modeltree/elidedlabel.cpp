/*
 * Keeps the full text in the label and cuts it anew from font and contents width at each paint,
 * while the tool tip is worked out at construction, on a resize and on a font change.
 */
#include "modeltree/elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    updateToolTip();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The base class is not called, as it would draw the whole text over the cut one.
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

bool ElidedLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
    return handled;
}

void ElidedLabel::updateToolTip()
{
    // The whole text where the label cuts it; none where it shows it all.
    setToolTip(shownText() == text() ? QString() : text());
}
