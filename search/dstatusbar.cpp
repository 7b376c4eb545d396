/*
 * Shows a message shortened in the middle to fit the bar, while keeping and announcing its full
 * text.
 */
#include "search/dstatusbar.h"

#include <QFontMetrics>

DStatusBar::DStatusBar(QWidget *parent) : QStatusBar(parent) { }

void DStatusBar::showFullMessage(const QString &text, int timeout)
{
    const QString elided = QFontMetrics(font()).elidedText(text, Qt::ElideMiddle, width() - 12);
    shownText = text;
    showMessage(elided, timeout);
    emit fullMessageChanged(text);
}

QString DStatusBar::fullMessage() const
{
    // shownText outlives the message, so the bar's current message decides whether it still
    // applies.
    return currentMessage().isEmpty() ? QString() : shownText;
}
