#include "modeltree/cardtableload.h"

#include "core/card/dcard.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/run/pooljobs.h"
#include "core/run/workpool.h"
#include "modeltree/cardfilerows.h"
#include "modeltree/cardtable.h"

#include <new>

namespace {

// Why a piece of work on a file failed.
CardTableLoad::Stop failureOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return CardTableLoad::OutOfMemory;
    } catch (...) {
        return CardTableLoad::ReadFailed;
    }
}

// The most records that the ID ranges of a text's cards may add to its card index: a card adds
// at most maximumExpandedIds, a range needs a THRU, and a file adds at most maximumRangeRecords.
qint64 rangeRecordsAtMost(const QString &text)
{
    qint64 ranges = 0;
    const ushort *at = text.utf16();
    const ushort *const last = at + std::max(0, text.size() - 3);
    for (; at < last && ranges * DCard::maximumExpandedIds < DFileCard::maximumRangeRecords; ++at) {
        if ((at[0] | 0x20) == 't' && (at[1] | 0x20) == 'h' && (at[2] | 0x20) == 'r' && (at[3] | 0x20) == 'u')
            ++ranges;
    }
    return std::min<qint64>(ranges * DCard::maximumExpandedIds, DFileCard::maximumRangeRecords);
}

} // namespace

CardTableLoad::CardTableLoad(QVector<QSharedPointer<DFile>> files, DFile *modelFile, qint64 recordBound,
                             QObject *parent)
    : QObject(parent),
      files(std::move(files)),
      modelFile(modelFile),
      bound(recordBound),
      table(QSharedPointer<CardTable>::create()),
      root(table->root),
      perFile(this->files.size())
{
    promise.reportStarted();
    promise.setProgressRange(0, this->files.size());
}

CardTableLoad::~CardTableLoad()
{
    endNow();
}

void CardTableLoad::start()
{
    QMetaObject::invokeMethod(this, &CardTableLoad::takeFiles, Qt::QueuedConnection);
}

void CardTableLoad::endNow()
{
    promise.cancel();
    {
        QMutexLocker locker(&mutex);
        // Tasks that no thread has started are not waited for: they might never be.
        running -= WorkPool::global().withdraw(this);
        while (running > 0)
            tasksEnded.wait(&mutex);
    }
    if (!promise.isFinished())
        promise.reportFinished();
}

QVector<CardTableLoad::Unread> CardTableLoad::unreadFiles() const
{
    QMutexLocker locker(&mutex);
    return unread;
}

qint64 CardTableLoad::mostRecordsHeld() const
{
    QMutexLocker locker(&mutex);
    return mostHeld;
}

DFile *CardTableLoad::fileAt(int slot) const
{
    return files.at(slot) ? files.at(slot).data() : modelFile;
}

void CardTableLoad::readMore()
{
    // Twice as many files at once as the pool has threads, so that a thread that ends a small
    // file takes the next at once; and only while the records taken, those read and waiting, and
    // the ranges of the reads under way leave room under the bound. The next file to be accepted
    // is read in any case: it may hold no records. A read goes before the helpers that the reads
    // on their way have queued for their indexes: they find their work done by then.
    QMutexLocker locker(&mutex);
    const int width = 2 * PoolJobs::width();
    while (unstarted < files.size() && perFile.at(unstarted).state != Slot::Unread
           && perFile.at(unstarted).state != Slot::Waiting)
        ++unstarted;
    for (int next = unstarted; !stopping && stoppedAt < 0 && next < files.size() && running < width; ++next) {
        Slot &slot = perFile[next];
        if (slot.state != Slot::Unread && slot.state != Slot::Waiting)
            continue;
        if (next > frontier && accepted + waiting + reserved >= bound)
            break;
        if (slot.state == Slot::Waiting) {
            if (!rangesFit(next, slot.rangeRecords))
                break;
            reserved += slot.rangeRecords;
            slot.reservedRecords = slot.rangeRecords;
        }
        slot.state = Slot::Reading;
        if (!startTask(next, &CardTableLoad::read)) {
            // No thread can be had: the table holds the files before this one.
            reserved -= slot.reservedRecords;
            slot.reservedRecords = 0;
            slot.state = Slot::Failed;
            slot.failure = NoThread;
            stopAt(next, NoThread);
        }
    }
}

bool CardTableLoad::rangesFit(int slot, qint64 rangeRecords) const
{
    if (slot <= frontier || rangeRecords == 0)
        return true;
    if (accepted + waiting + reserved + rangeRecords > bound)
        return false;
    // Ranges are reserved in file order: an earlier file whose ranges are not known or not
    // reserved yet goes first.
    for (int earlier = frontier; earlier < slot; ++earlier) {
        const Slot &before = perFile.at(earlier);
        if (before.state == Slot::Unread || before.state == Slot::Waiting
            || (before.state == Slot::Reading && before.rangeRecords < 0))
            return false;
    }
    return true;
}

bool CardTableLoad::startTask(int slot, void (CardTableLoad::*work)(int))
{
    // Under the mutex. The tasks point into this object, which waits for them (or withdraws
    // them) before it goes.
    ++running;
    bool started = false;
    try {
        started = WorkPool::global().tryStart(
            [this, slot, work] {
                try {
                    (this->*work)(slot);
                } catch (...) {
                    // Memory ran out for the little the work keeps beside its file's cards.
                    QMutexLocker locker(&mutex);
                    reserved -= perFile.at(slot).reservedRecords;
                    perFile[slot].reservedRecords = 0;
                    perFile[slot].state = Slot::Failed;
                    stopAt(slot, OutOfMemory);
                }
                endTask();
            },
            this);
    } catch (...) {
        --running;
        throw;
    }
    if (!started)
        --running;
    return started;
}

void CardTableLoad::endTask()
{
    // The call is posted under the mutex, with the count lowered: the call then finds the count
    // as it is after this task, and this object does not go (waiting for a count of 0 under the
    // mutex) before the task lets go of the mutex.
    QMutexLocker locker(&mutex);
    try {
        QMetaObject::invokeMethod(this, &CardTableLoad::takeFiles, Qt::QueuedConnection);
    } catch (...) {
        // No memory for the call: the next task's end or the cancel ends the load.
    }
    if (--running == 0)
        tasksEnded.wakeAll();
}

void CardTableLoad::read(int slot)
{
    {
        QMutexLocker locker(&mutex);
        if (stoppedAt >= 0 && slot > stoppedAt) {
            reserved -= perFile.at(slot).reservedRecords;
            perFile[slot].reservedRecords = 0;
            perFile[slot].state = Slot::Dropped;
            return;
        }
    }
    QSharedPointer<QVector<DFileCard>> cards;
    TextDigest text;
    QSharedPointer<BulkLines> lines;
    Stop failure = NotStopped;
    if (promise.isCanceled()) {
        failure = ReadFailed;
    } else {
        try {
            DFile *file = fileAt(slot);
            const QString before = file->text(true);
            // A file that gives no text gives no cards: the table says why.
            const QString failure = before.isEmpty() ? file->readFailure() : QString();
            if (!failure.isEmpty()) {
                QMutexLocker locker(&mutex);
                unread.append({file->displayPath(), failure});
            }
            // The ranges are reserved before the index is made, or the read waits for room.
            const qint64 rangeRecords = rangeRecordsAtMost(before);
            {
                QMutexLocker locker(&mutex);
                Slot &reading = perFile[slot];
                reading.rangeRecords = rangeRecords;
                if (reading.reservedRecords == 0 && rangeRecords > 0) {
                    if (!rangesFit(slot, rangeRecords)) {
                        reading.state = Slot::Waiting;
                        unstarted = std::min(unstarted, slot);
                        return;
                    }
                    reserved += rangeRecords;
                    reading.reservedRecords = rangeRecords;
                }
            }
            cards = file->cards(false);
            // The cards are those of this text when the file gives it again after the read.
            const QString after = file->text(true);
            if (before.isSharedWith(after)) {
                text = TextDigest::of(before);
                // The lines that are no cards, read here in parts: no later reader scans the text
                // on the GUI thread.
                lines = QSharedPointer<BulkLines>::create(BulkLines::ofText(before));
            }
        } catch (...) {
            cards.reset();
            lines.reset();
            failure = failureOf(std::current_exception());
        }
    }

    QVector<int> acceptedNow;
    {
        QMutexLocker locker(&mutex);
        Slot &read = perFile[slot];
        reserved -= read.reservedRecords;
        read.reservedRecords = 0;
        if (failure != NotStopped) {
            read.state = Slot::Failed;
            read.failure = failure;
        } else {
            read.state = Slot::Read;
            read.records = cards ? cards->size() : 0;
            read.cards = std::move(cards);
            read.text = text;
            read.lines = std::move(lines);
            waiting += read.records;
            mostHeld = std::max(mostHeld, accepted + waiting);
        }
        acceptedNow = acceptInOrder();
    }
    // The next files may be read while the rows of these are made.
    try {
        QMetaObject::invokeMethod(this, &CardTableLoad::takeFiles, Qt::QueuedConnection);
    } catch (...) {
        // The end of this task asks again.
    }
    makeAccepted(acceptedNow, slot);
}

QVector<int> CardTableLoad::acceptInOrder()
{
    QVector<int> acceptedNow;
    while (stoppedAt < 0 && frontier < perFile.size()) {
        Slot &next = perFile[frontier];
        if (next.state == Slot::Failed) {
            stopAt(frontier, next.failure);
            break;
        }
        if (next.state != Slot::Read)
            break;
        if (accepted + next.records > bound) {
            stopAt(frontier, AtBound);
            break;
        }
        accepted += next.records;
        waiting -= next.records;
        next.state = Slot::Making;
        acceptedNow.append(frontier++);
    }
    return acceptedNow;
}

void CardTableLoad::stopAt(int slot, Stop why)
{
    if (stoppedAt >= 0 && stoppedAt <= slot)
        return;
    stoppedAt = slot;
    stopReason = why;
    // What was read after it is not needed.
    for (int later = slot; later < perFile.size(); ++later) {
        Slot &dropped = perFile[later];
        if (dropped.state == Slot::Read) {
            waiting -= dropped.records;
            dropped.cards.reset();
            dropped.lines.reset();
            dropped.state = Slot::Dropped;
        }
    }
}

void CardTableLoad::makeAccepted(const QVector<int> &acceptedNow, int own)
{
    bool ownAccepted = false;
    for (const int slot : acceptedNow) {
        if (slot == own) {
            ownAccepted = true;
            continue;
        }
        bool started = false;
        try {
            QMutexLocker locker(&mutex);
            started = startTask(slot, &CardTableLoad::makeRows);
        } catch (...) {
        }
        if (!started)
            makeRows(slot);
    }
    if (ownAccepted)
        makeRows(own);
}

void CardTableLoad::makeRows(int slot)
{
    QSharedPointer<QVector<DFileCard>> cards;
    {
        QMutexLocker locker(&mutex);
        cards = std::move(perFile[slot].cards);
    }
    QSharedPointer<CardFileRows> rows;
    Stop failure = promise.isCanceled() ? ReadFailed : NotStopped;
    if (failure == NotStopped) {
        try {
            rows = QSharedPointer<CardFileRows>::create(std::move(cards), root);
        } catch (...) {
            failure = failureOf(std::current_exception());
        }
    }
    cards.reset();
    QMutexLocker locker(&mutex);
    Slot &made = perFile[slot];
    if (failure != NotStopped) {
        made.state = Slot::Failed;
        made.failure = failure;
        stopAt(slot, failure);
    } else {
        made.state = Slot::Made;
        made.rows = std::move(rows);
    }
}

bool CardTableLoad::takeNextFile()
{
    QSharedPointer<CardFileRows> rows;
    TextDigest text;
    QSharedPointer<BulkLines> lines;
    {
        QMutexLocker locker(&mutex);
        if (taken == stoppedAt) {
            stopKind = stopReason;
            stopPath = fileAt(taken)->displayPath();
            stopping = true;
            return false;
        }
        Slot &next = perFile[taken];
        if (next.state != Slot::Made)
            return false;
        rows = std::move(next.rows);
        text = next.text;
        lines = std::move(next.lines);
        next.state = Slot::Dropped;
    }
    table->takeFile(*rows);
    const DFile *file = fileAt(taken);
    // A file read twice counts as read from a known text only when both reads were.
    if (!readTexts.contains(file) || readTexts.value(file) == text)
        readTexts.insert(file, text);
    else
        readTexts.insert(file, TextDigest());
    if (lines && !table->bulkLines.contains(file))
        table->bulkLines.insert(file, *lines);
    promise.setProgressValue(++taken);
    return true;
}

void CardTableLoad::takeFiles()
{
    if (promise.isFinished())
        return;
    try {
        readMore();
        while (!stopping && !promise.isCanceled() && taken < files.size() && takeNextFile()) { }
    } catch (...) {
        failOnThisThread(taken);
    }
    if (!finished && !promise.isCanceled() && (stopping || taken == files.size())) {
        stopping = true;
        finished = true;
        finishTable();
    }
    if (stopping || promise.isCanceled())
        endWhenTasksEnded();
}

void CardTableLoad::finishTable()
{
    // Joining the lists and building the ID index of millions of rows takes a while: on the pool,
    // as a task of the load, which ends when it ends.
    bool started = false;
    {
        QMutexLocker locker(&mutex);
        ++running;
        try {
            started = WorkPool::global().tryStart(
                [this] {
                    try {
                        table->finish();
                    } catch (...) {
                        QMutexLocker failed(&mutex);
                        finishFailed = true;
                    }
                    endTask();
                },
                this);
        } catch (...) {
        }
        if (!started)
            --running;
    }
    if (started)
        return;
    try {
        table->finish();
    } catch (...) {
        failOnThisThread(-1);
    }
}

void CardTableLoad::failOnThisThread(int slot)
{
    // Memory ran out while the table took a file (slot) or was finished (-1): it goes as a whole.
    {
        QMutexLocker locker(&mutex);
        stopAt(slot >= 0 ? slot : files.size(), OutOfMemory);
    }
    stopping = true;
    finished = true;
    stopKind = OutOfMemory;
    stopPath = slot >= 0 && slot < files.size() ? fileAt(slot)->displayPath() : QString();
    readTexts.clear();
    table.reset();
    table = QSharedPointer<CardTable>::create();
}

void CardTableLoad::endWhenTasksEnded()
{
    stopping = true;
    bool failed = false;
    {
        QMutexLocker locker(&mutex);
        if (running > 0)
            return; // the last task's end comes back here
        // What the tasks left untaken goes before the load is seen finished.
        perFile.clear();
        failed = finishFailed;
        finishFailed = false;
    }
    if (failed)
        failOnThisThread(-1);
    promise.reportFinished();
    emit ended();
}
