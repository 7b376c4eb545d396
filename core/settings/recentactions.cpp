/*
 * Refits a fixed set of actions to a path list of any length, so it can be called again whenever
 * the list changes.
 */
#include "core/settings/recentactions.h"

#include <QAction>
#include <QVariant>

void RecentActions::fill(const QList<QAction *> &actions, const QStringList &paths, const TextOf &text,
                         const ToolTipOf &toolTip, const QString &emptyText)
{
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        if (i >= paths.size()) {
            action->setVisible(false);
            continue;
        }
        const QString &path = paths.at(i);
        action->setText(text(i, path));
        action->setData(path);
        action->setToolTip(toolTip(path));
        action->setVisible(true);
    }
    if (actions.isEmpty())
        return;
    // With no paths the loop has hidden this action too; it returns as the placeholder, without
    // the path of an earlier fill.
    QAction *first = actions.first();
    if (paths.isEmpty()) {
        first->setText(emptyText);
        first->setData(QVariant());
        first->setToolTip(QString());
        first->setVisible(true);
    }
    // Set in both cases, so an action disabled as placeholder works again once paths arrive.
    first->setEnabled(!paths.isEmpty());
}
