#ifndef RECENTACTIONS_H
#define RECENTACTIONS_H

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;

// The menu entries of a list of recently used paths, shown in a fixed set of actions.
class RecentActions
{
public:
    using TextOf = std::function<QString(int index, const QString &path)>;
    using ToolTipOf = std::function<QString(const QString &path)>;

    // Action i shows text(i, path i), carries the path as data and toolTip(path) as tool tip;
    // actions beyond the list are hidden. An empty list shows the first action, disabled, with
    // emptyText and no data.
    static void fill(const QList<QAction *> &actions, const QStringList &paths, const TextOf &text,
                     const ToolTipOf &toolTip, const QString &emptyText);
};

#endif // RECENTACTIONS_H
