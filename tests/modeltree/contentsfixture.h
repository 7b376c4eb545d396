#ifndef CONTENTSFIXTURE_H
#define CONTENTSFIXTURE_H

#include "tests/support/scratchfolder.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class DContents;
class DFile;
class QAbstractItemModel;
class QModelIndex;
class QStandardItemModel;

// Files with a text for contents outlines, profile rows, and the outlines read back as text.
class ContentsFixture
{
public:
    // A file of the folder holding the text, with its document loaded.
    static QSharedPointer<DFile> file(const ScratchFolder &folder, const QString &name, const QByteArray &text);
    // Gives the outline a profile of rows (pattern, label, colour; short rows allowed) and refreshes it.
    static void setProfile(DContents *contents, const QVector<QStringList> &rows, const QString &name = "test");
    // Waits until the outline's search has finished and its end has been handled; generous, for a
    // sanitized build beside a load (the item model tester's checks alone take half a minute there).
    static bool waitForSearch(DContents *contents, int timeoutMs = 180000);
    // setProfile, then waitForSearch.
    static bool search(DContents *contents, const QVector<QStringList> &rows);
    // The entries in row order; an entry with children as "label[child,child]".
    static QStringList outline(const QAbstractItemModel *model, const QModelIndex &parent);
    static QStringList outline(const QAbstractItemModel *model);
    // The profile table of the options: name, CSV path, filter per row.
    static QStandardItemModel *profileTable(const QVector<QStringList> &rows);
    // The profile table of the shipped profiles, with their default names and filters.
    static QVector<QStringList> defaultProfileRows();
    // Path of a file in the repository's examples folder.
    static QString example(const QString &name);
};

#endif // CONTENTSFIXTURE_H
