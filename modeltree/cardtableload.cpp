#include "modeltree/cardtableload.h"

#include "core/file/dfile.h"
#include "core/run/pooljobs.h"
#include "modeltree/cardfilerows.h"
#include "modeltree/cardtable.h"

#include <QFutureWatcher>
#include <QThreadPool>

CardTableLoad::CardTableLoad(QVector<QSharedPointer<DFile>> files, DFile *modelFile, qint64 recordBound,
                             QObject *parent)
    : QObject(parent),
      files(std::move(files)),
      modelFile(modelFile),
      bound(recordBound),
      table(QSharedPointer<CardTable>::create()),
      read(this->files.size())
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
    takeFiles();
}

void CardTableLoad::endNow()
{
    promise.cancel();
    for (QFuture<void> &future : reads)
        future.waitForFinished();
    if (!promise.isFinished())
        promise.reportFinished();
}

void CardTableLoad::readMore()
{
    // Twice as many files at once as the pool has threads, so that a thread that ends a small
    // file takes the next at once. A read goes before the helpers that the reads on their way
    // have queued for their indexes: they find their work done by then.
    QThreadPool *pool = QThreadPool::globalInstance();
    for (; !stopping && started < files.size() && started - readsEnded < 2 * PoolJobs::width(); ++started) {
        // The reads point into the list of files, which outlives them.
        const QSharedPointer<DFile> *file = &files.at(started);
        QSharedPointer<CardFileRows> *place = &read[started];
        DModelItem *root = table->root;
        const QFutureInterface<void> state = promise;
        QFutureInterface<void> task;
        task.reportStarted();
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            ++readsEnded;
            takeFiles();
        });
        watcher->setFuture(task.future());
        reads.append(task.future());
        pool->start(
            [file, place, root, state, task, modelFile = modelFile]() mutable {
                try {
                    // Left empty when the load was cancelled or the read failed.
                    if (!state.isCanceled())
                        *place = QSharedPointer<CardFileRows>::create(
                            *file ? (*file)->cards(false) : modelFile->cards(false), root);
                } catch (...) {
                    place->reset();
                }
                task.reportFinished();
            },
            1);
    }
}

bool CardTableLoad::takeNextFile()
{
    if (taken >= started || !reads.at(taken).isFinished())
        return false;
    const QSharedPointer<CardFileRows> rows = std::move(read[taken]);
    if (!rows) {
        // The read failed, or the load was cancelled before it began.
        promise.reportCanceled();
        stopping = true;
        return false;
    }
    const int size = rows->cards ? rows->cards->size() : 0;
    if (records + size > bound) {
        crossed = true;
        crossing = rows->cards->constFirst().file->displayPath();
        stopping = true;
        return false;
    }
    records += size;
    // As many rows again in each file to come as in this one.
    const qint64 expected = table->rowCount() + qint64(rows->count) * (files.size() - taken);
    table->takeFile(*rows, int(std::min<qint64>(expected, bound)));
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
        if (!finished && !promise.isCanceled() && (stopping || taken == files.size())) {
            stopping = true;
            finished = true;
            table->finish();
        }
    } catch (...) {
        // Out of memory: the load ends cancelled.
        promise.reportCanceled();
    }
    if (stopping || promise.isCanceled())
        endWhenReadsEnded();
}

void CardTableLoad::endWhenReadsEnded()
{
    stopping = true;
    if (readsEnded < started)
        return; // the last read's end comes back here
    // What the reads left untaken goes before the load is seen finished.
    read.clear();
    promise.reportFinished();
    emit ended();
}
