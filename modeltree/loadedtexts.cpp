/*
 * Finds out whether files changed since the load hold their loaded text again, and emits
 * textsMatch() once no changed file is left. A change starts the timer, checkStep() picks the
 * files worth comparing and hands their digests to the pool, and checkEnded() takes the matching
 * ones off the changed set. The change counter ties a result to the state it was made from, so a
 * late one is dropped.
 */
#include "modeltree/loadedtexts.h"

#include "core/file/dfile.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"

#include <QTimer>

LoadedTexts::LoadedTexts(QObject *parent)
    : QObject(parent), checkTimer(new QTimer(this)), checkWatcher(new QFutureWatcher<QVector<const DFile *>>(this))
{
    checkTimer->setSingleShot(true);
    checkTimer->setInterval(0);
    connect(checkTimer, &QTimer::timeout, this, &LoadedTexts::checkStep);
    connect(checkWatcher, &QFutureWatcherBase::finished, this, &LoadedTexts::checkEnded);
}

LoadedTexts::~LoadedTexts()
{
    // The check reads the files of the table, which go with it.
    waitForCheck();
}

void LoadedTexts::loadStarted()
{
    loading = true;
    changedWhileLoading.clear();
}

void LoadedTexts::loadCompleted(const QHash<const DFile *, TextDigest> &loaded)
{
    waitForCheck();
    loading = false;
    texts = loaded;
    changed.swap(changedWhileLoading);
    changedWhileLoading.clear();
    // The finished signal of the check waited for above may still arrive through the event loop;
    // the new count makes checkEnded() discard its result.
    ++changes;
    if (!changed.isEmpty())
        checkTimer->start();
}

void LoadedTexts::loadCancelled()
{
    loading = false;
    changedWhileLoading.clear();
    if (!changed.isEmpty())
        checkTimer->start();
}

void LoadedTexts::clear()
{
    waitForCheck();
    checkTimer->stop();
    texts.clear();
    changed.clear();
    changedWhileLoading.clear();
    ++changes;
}

void LoadedTexts::filesChanged(const QVector<DFile *> &files)
{
    for (DFile *file : files) {
        changed.insert(file, file);
        // Noted in both sets: a completed load keeps only the changes made during it, a cancelled
        // one keeps the earlier ones too.
        if (loading)
            changedWhileLoading.insert(file, file);
    }
    ++changes;
    checkTimer->start();
}

void LoadedTexts::checkStep()
{
    if (loading || changed.isEmpty() || checkWatcher->isRunning())
        return; // a running check's end starts the next one
    // A file not read from a known text cannot give it again, nor one whose document holds
    // unsaved edits; an open document's current text is taken a slice at a time first.
    const int sliceMs = 20;
    QVector<QPair<DFile *, TextDigest>> candidates;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        DFile *file = it.value();
        const TextDigest loaded = texts.value(it.key());
        if (!file || !loaded.isKnown() || (file->loadedDocument && file->isDocumentModified()))
            continue;
        if (file->loadedDocument && !file->loadedDocument->takeTextPiece(sliceMs)) {
            // The interval of 0 lets the event loop run between slices; the next step gathers the
            // candidates anew.
            checkTimer->start();
            return;
        }
        candidates.append({file, loaded});
    }
    if (candidates.isEmpty())
        return;
    // If this is 5 and a file changes during the check, the counter is 6 at its end and the check
    // is made again.
    checkedChanges = changes;
    checkWatcher->setFuture(WorkPool::global().run([candidates] {
        QVector<const DFile *> same;
        for (const QPair<DFile *, TextDigest> &candidate : candidates) {
            if (TextDigest::of(candidate.first->text(true)) == candidate.second)
                same.append(candidate.first);
        }
        return same;
    }));
}

void LoadedTexts::checkEnded()
{
    if (changes != checkedChanges || loading) {
        checkTimer->start();
        return;
    }
    const QVector<const DFile *> same
        = checkWatcher->future().resultCount() ? checkWatcher->result() : QVector<const DFile *>();
    for (const DFile *file : same)
        changed.remove(file);
    // Files passed over as candidates are still in the set and hold the signal back, as do those
    // whose text differs.
    if (changed.isEmpty())
        emit textsMatch();
}

void LoadedTexts::waitForCheck()
{
    WorkPool::global().finish(checkWatcher->future());
}
