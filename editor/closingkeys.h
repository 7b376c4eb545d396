#ifndef CLOSINGKEYS_H
#define CLOSINGKEYS_H

#include <QKeySequence>
#include <QList>
#include <Qt>

class QWidget;

// The keys that close a secondary window which only shows something (the help, a preview, a
// table): Escape and the platform's Close keys, and any others given. Dialogs close on Escape
// themselves.
class ClosingKeys
{
public:
    // context: Qt::WidgetShortcut for a window whose children take Escape while they edit.
    static void install(QWidget *window, const QList<QKeySequence> &more = {},
                        Qt::ShortcutContext context = Qt::WindowShortcut);
};

#endif // CLOSINGKEYS_H
