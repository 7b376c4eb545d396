#ifndef CARDTABLELOAD_H
#define CARDTABLELOAD_H

#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class CardFileRows;
class CardTable;
class DFile;

// One load of a card table: the files' card indexes are read on the global pool, several files
// at once, each with its rows made there; the files are taken into the table in file order as
// they come, on the thread of this object, which finishes the table with the pool at the end.
class CardTableLoad : public QObject
{
    Q_OBJECT

public:
    // files: in load order, a null entry standing for the model file, which owns the table's model.
    CardTableLoad(QVector<QSharedPointer<DFile>> files, DFile *modelFile, qint64 recordBound, QObject *parent);
    ~CardTableLoad() override;

    // Finished when the table is complete, or the load cancelled; its progress counts the files.
    QFuture<void> future() const { return promise.future(); }
    void start();
    // Ends a cancelled load now, without the event loop: waits for the reads on their way.
    void endNow();
    // Hands the table over, complete when the future finished without being cancelled.
    QSharedPointer<CardTable> takeTable() { return std::move(table); }
    // The file whose records would have passed the bound: the table holds the files before it.
    bool stoppedAtBound() const { return crossed; }
    QString crossingFile() const { return crossing; }

signals:
    // The future has finished.
    void ended();

private:
    void readMore();
    void takeFiles();
    // Takes the next file over when its read has ended; false while it reads or when the load
    // stops there.
    bool takeNextFile();
    void endWhenReadsEnded();

    mutable QFutureInterface<void> promise;
    QVector<QSharedPointer<DFile>> files;
    DFile *const modelFile;
    const qint64 bound;
    QSharedPointer<CardTable> table;
    // Each read puts its file's rows into its place of read.
    QVector<QFuture<void>> reads;
    QVector<QSharedPointer<CardFileRows>> read;
    int started = 0;
    int readsEnded = 0;
    int taken = 0;
    qint64 records = 0;
    bool stopping = false;
    // The table's lists and index are made.
    bool finished = false;
    bool crossed = false;
    QString crossing;
};

#endif // CARDTABLELOAD_H
