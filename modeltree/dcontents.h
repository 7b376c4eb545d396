#ifndef DCONTENTS_H
#define DCONTENTS_H

#include "core/regex/dregularexpression.h"

#include <QAbstractItemModel>
#include <QAtomicInt>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class ContentsItem;
class DFile;
class QTextDocument;

// The contents outline of one file: the matches of a profile's expressions in the file's text, each
// an entry with a label made from a template and an optional colour, in text order (by the end of
// the match), and on request with runs of equal labels folded under their first entry. The search
// runs on the global thread pool, one task per expression; results are merged on the GUI thread as
// they arrive.
class DContents : public QAbstractItemModel
{
    Q_OBJECT

public:
    using Matches = QVector<DRegularExpressionMatch>;

    explicit DContents(DFile *file);
    ~DContents() override;

    // Throws the entries away and, with a profile set, starts a new search.
    void refresh();
    // Folds (on) or unfolds runs of entries with equal labels.
    void setGroupConsecutive(bool on);
    // Whether the last search ran to its end without being cancelled; true before any search.
    bool isComplete() const { return complete; }
    // The entry of an index; the root for an invalid one.
    ContentsItem *item(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    using QObject::parent;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ContentsItem *root = nullptr;
    DFile *file;
    // The profile; the dock writes it, keeping the three lists of one length, then refreshes.
    QString profileName;
    QStringList patterns;
    QStringList labels;
    QStringList colors;
    QFuture<Matches> future; // result i holds the matches of pattern i
    QFutureWatcher<Matches> *watcher;
    bool groupConsecutive = false;

public slots:
    void addResults(int index);
    void onFinished();

private:
    // An edit of the document while a search runs.
    struct Edit
    {
        int position;
        int removed;
        int added;
    };
    // Maps a range of the searched text through the edits made since; false when the range has
    // to be checked against the document because an edit touched it.
    bool mapRange(int &start, int &end) const;
    void recordEdit(int position, int removed, int added);
    void stopRecording();
    // Folds the flat top-level list; unfolds into text order.
    void fold();
    void unfold();

    QSharedPointer<QAtomicInt> stop;
    QPointer<QTextDocument> searchedDocument;
    QMetaObject::Connection editConnection;
    QVector<Edit> edits;
    // The templates and colours of the running search, and which of its results were taken.
    QStringList searchLabels;
    QStringList searchPatterns;
    QStringList searchColors;
    QVector<bool> delivered;
    quint32 arrivals = 0;
    bool complete = true;
};

#endif // DCONTENTS_H
