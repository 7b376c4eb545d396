/*
 * Gives a window one shortcut for each distinct key among the platform's Close bindings, Escape
 * and the caller's extras, each connected to the window's close().
 */
#include "editor/closingkeys.h"

#include <QObject>
#include <QShortcut>
#include <QWidget>

void ClosingKeys::install(QWidget *window, const QList<QKeySequence> &more, Qt::ShortcutContext context)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    keys << QKeySequence(Qt::Key_Escape) << more;
    QList<QKeySequence> installed;
    for (const QKeySequence &sequence : qAsConst(keys)) {
        // A key bound twice would be ambiguous and close nothing.
        if (sequence.isEmpty() || installed.contains(sequence))
            continue;
        installed << sequence;
        // The window is the parent, so the shortcuts are deleted with it.
        auto *closing = new QShortcut(sequence, window, nullptr, nullptr, context);
        QObject::connect(closing, &QShortcut::activated, window, &QWidget::close);
    }
}
