#include "editor/firstfield.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool takesTyping(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractItemView *>(widget) != nullptr;
}

bool canHaveFocus(const QWidget *widget, const QWidget *window)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(window);
}

} // namespace

QWidget *FirstField::of(QWidget *window)
{
    // The tab order is the focus chain from the window on; an editable combo box is met before its
    // line edit, and a view before its viewport.
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (takesTyping(widget) && canHaveFocus(widget, window))
            return widget;
    }
    return nullptr;
}

bool FirstField::focus(QWidget *window)
{
    QWidget *field = of(window);
    if (!field) {
        // The control focused when the window was last closed would get it back.
        if (QWidget *last = window->focusWidget())
            last->clearFocus();
        return false;
    }
    field->setFocus(Qt::TabFocusReason);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->lineEdit()->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        rich->selectAll();
    return true;
}
