#ifndef LOADEDTEXTS_H
#define LOADEDTEXTS_H

#include "modeltree/textdigest.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class DFile;
class QTimer;

// The texts a card table's cards were read from, and the files whose text changed since: whether
// each of them gives that text again. A check takes the current texts of open documents a slice
// of the event loop's time at a time, then compares the files' texts on the pool.
class LoadedTexts : public QObject
{
    Q_OBJECT

public:
    explicit LoadedTexts(QObject *parent);
    ~LoadedTexts() override;

    // A load begins; until it completes the changes also count for it.
    void loadStarted();
    // The load completed with the texts of its files; the files that changed while it ran are
    // checked against them.
    void loadCompleted(const QHash<const DFile *, TextDigest> &loaded);
    // The load was cancelled or superseded: the texts of the table shown still count.
    void loadCancelled();
    void clear();
    // Files whose text changed: a check follows. The files of the table stay alive meanwhile.
    void filesChanged(const QVector<DFile *> &files);
    // A file changed since the table's load may not give the text the load read.
    bool hasChanges() const { return !changed.isEmpty(); }

signals:
    // Every file changed since the load gives the text that the load read again.
    void textsMatch();

private:
    void checkStep();
    void checkEnded();
    void waitForCheck();

    QHash<const DFile *, TextDigest> texts;
    QHash<const DFile *, QPointer<DFile>> changed;
    QHash<const DFile *, QPointer<DFile>> changedWhileLoading;
    bool loading = false;
    // Changes counted, and the count the running check began at: a later change voids it.
    int changes = 0;
    int checkedChanges = 0;
    QTimer *checkTimer;
    QFutureWatcher<QVector<const DFile *>> *checkWatcher;
};

#endif // LOADEDTEXTS_H
