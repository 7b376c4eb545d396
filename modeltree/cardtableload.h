#ifndef CARDTABLELOAD_H
#define CARDTABLELOAD_H

#include "core/card/bulklines.h"
#include "modeltree/textdigest.h"

#include <QFuture>
#include <QFutureInterface>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWaitCondition>

class CardFileRows;
class CardTable;
class DFile;
class DModelItem;
struct DFileCard;

// One load of a card table: the files' card indexes are read on the global pool, several files
// at once. A file's records count against the record bound as soon as its index is read, in file
// order: the rows of a file are made (on the pool, mostly by the thread that read it) only once
// it fits under the bound after the files before it. A file is read only while the records taken,
// those read and not yet taken, and the ID ranges of the reads under way leave room: a text's
// ranges (THRU) may add many records to its few cards, which a read reserves before it begins.
// The rows are taken into the table in file order, on the thread of this object; the table is
// finished on the pool at the end.
class CardTableLoad : public QObject
{
    Q_OBJECT

public:
    // Why the table holds fewer files than the load was given.
    enum Stop { NotStopped, AtBound, OutOfMemory, ReadFailed, NoThread };

    // files: in load order, a null entry standing for the model file, which owns the table's model.
    CardTableLoad(QVector<QSharedPointer<DFile>> files, DFile *modelFile, qint64 recordBound, QObject *parent);
    ~CardTableLoad() override;

    // Finished when the table is complete, or the load cancelled; its progress counts the files.
    QFuture<void> future() const { return promise.future(); }
    // The reads begin when the event loop runs next: a load never ends inside the call that
    // starts it (one of small files read at once could), so whoever follows its future sees it run.
    void start();
    // Ends a cancelled load now, without the event loop: waits for the work on its way.
    void endNow();
    // Hands the table over, complete when the future finished without being cancelled.
    QSharedPointer<CardTable> takeTable() { return std::move(table); }
    // Where the load stopped: the table holds the files before stopFile(). A file of an empty
    // path stands for the table as a whole, emptied when memory ran out while it was finished.
    Stop stop() const { return stopKind; }
    QString stopFile() const { return stopPath; }
    // The files whose text could not be read (not text, not readable), each with the reason: they
    // gave no cards, the files after them did. Read once the future has finished.
    struct Unread
    {
        QString path;
        QString reason;
    };
    QVector<Unread> unreadFiles() const;
    // The most records that the load held at once in the indexes it read, taken or not.
    qint64 mostRecordsHeld() const;
    // The files whose cards the table holds, each with the digest of the text they were read
    // from (not known when the text changed while it was read).
    const QHash<const DFile *, TextDigest> &texts() const { return readTexts; }

signals:
    // The future has finished.
    void ended();

private:
    // One file of the load, shared with the pool under the mutex.
    struct Slot
    {
        // Waiting: its ranges did not fit beside the reads under way; read again when they do.
        enum State { Unread, Reading, Waiting, Read, Making, Made, Failed, Dropped };
        State state = Unread;
        qint64 rangeRecords = -1; // the most its ID ranges may add, known once its text was seen
        qint64 reservedRecords = 0; // of those, reserved while it is read
        QSharedPointer<QVector<DFileCard>> cards; // from its read until its rows are made
        QSharedPointer<CardFileRows> rows;
        TextDigest text;
        // Read from the text of the cards when that text is known.
        QSharedPointer<BulkLines> lines;
        qint64 records = 0;
        Stop failure = NotStopped;
    };

    DFile *fileAt(int slot) const;
    void readMore();
    void takeFiles();
    // Pool work: a file's index, its rows, and the end of a task.
    void read(int slot);
    void makeRows(int slot);
    void endTask();
    // Under the mutex: whether a read that may add that many records by its ranges fits now,
    // after the reads of the files before it.
    bool rangesFit(int slot, qint64 rangeRecords) const;
    // Under the mutex: the files read that fit under the bound in file order, now accepted.
    QVector<int> acceptInOrder();
    // Under the mutex: the load stops at that file (or earlier, where it stopped already).
    void stopAt(int slot, Stop why);
    // Makes the rows of the accepted files, those of own here, the others on the pool.
    void makeAccepted(const QVector<int> &accepted, int own);
    // Under the mutex: runs the work for that file on the pool; false when no thread can be had.
    bool startTask(int slot, void (CardTableLoad::*work)(int));
    // Takes the next file over when its rows are made; false while they are not, or when the
    // load stops there.
    bool takeNextFile();
    // Finishes the table on the pool, or here when no thread can be had.
    void finishTable();
    void failOnThisThread(int slot);
    void endWhenTasksEnded();

    mutable QFutureInterface<void> promise;
    mutable QMutex mutex;
    const QVector<QSharedPointer<DFile>> files;
    DFile *const modelFile;
    const qint64 bound;
    QSharedPointer<CardTable> table;
    DModelItem *const root;

    // Shared with the pool, under the mutex.
    QWaitCondition tasksEnded;
    QVector<Slot> perFile;
    int running = 0;
    int frontier = 0; // the next file to be accepted
    qint64 accepted = 0; // records of the files accepted, taken or not
    qint64 waiting = 0; // records of the files read and not accepted
    qint64 reserved = 0; // records that the ranges of the reads under way may add
    qint64 mostHeld = 0; // of accepted and waiting
    int unstarted = 0; // the first file neither read nor under way
    int stoppedAt = -1;
    Stop stopReason = NotStopped;
    bool finishFailed = false; // memory ran out while the table was finished on the pool
    QVector<Unread> unread; // in the order the reads ended

    // The thread of this object.
    int taken = 0;
    bool stopping = false;
    bool finished = false; // the table's lists and index are made
    Stop stopKind = NotStopped;
    QString stopPath;
    QHash<const DFile *, TextDigest> readTexts;
};

#endif // CARDTABLELOAD_H
