/*
 * Filters the key presses that arrive at a host widget and turns Return in a field into a focus
 * step. Both install() overloads end in one constructor, the list form by wrapping its widgets in
 * a test. The filter is the host's child and goes with it.
 */
#include "editor/returnmovesfocus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// QWidget::focusNextPrevChild is protected: reached through a pointer to the member, which a
// derived class may form. Never instantiated.
struct FocusChain : QWidget
{
    static bool next(QWidget *widget) { return (widget->*&FocusChain::focusNextPrevChild)(true); }
};

} // namespace

ReturnMovesFocus::ReturnMovesFocus(QWidget *host, FieldTest isField)
    : QObject(host), host(host), isField(std::move(isField))
{
    host->installEventFilter(this);
}

ReturnMovesFocus *ReturnMovesFocus::install(QWidget *host, const QList<QWidget *> &fields)
{
    // The list is copied but the widgets aren't owned: they must exist whenever the test runs.
    return install(host, [fields](const QWidget *focus) {
        for (const QWidget *field : fields) {
            if (field == focus || field->isAncestorOf(focus))
                return true;
        }
        return false;
    });
}

ReturnMovesFocus *ReturnMovesFocus::install(QWidget *host, FieldTest isField)
{
    return new ReturnMovesFocus(host, std::move(isField));
}

bool ReturnMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != host || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const QWidget *focus = host->focusWidget();
    if (!focus || !isField(focus))
        return false;
    // Starts from the host, yet moves on from the focused field: QWidget passes the call up to the
    // window.
    FocusChain::next(host);
    event->accept();
    return true;
}
