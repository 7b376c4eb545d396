#include "core/documenteditrun.h"

#include "core/ddocument.h"
#include "core/documentedits.h"
#include "core/editsink.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QWaitCondition>
#include <QtConcurrent>

#include <deque>
#include <new>
#include <vector>

namespace {

// One edit, or the end of a pass.
struct Item
{
    TextEdit edit;
    bool passEnd = false;
};

// The edits on their way from the pool to the document's thread. The passes wait while the
// edits that are not yet in the document hold more than a bound of characters, so that a fast
// pass does not pile up the new text a second time.
class EditQueue : public EditSink
{
public:
    struct Abandoned
    {
    };

    void add(TextEdit edit) override
    {
        pendingChars += edit.text.size() + 8;
        pending.push_back({std::move(edit), false});
        if (pending.size() >= batchItems)
            flush();
    }
    void endPass() override
    {
        pending.push_back({TextEdit(), true});
        flush();
    }
    // The passes are over (or failed): no more edits come.
    void close(bool failure)
    {
        if (!failure)
            flush();
        QMutexLocker locker(&mutex);
        closed = true;
        failed = failure;
        ready.wakeAll();
    }
    // The document's side gives up: a waiting pass is woken and ends.
    void abandon()
    {
        QMutexLocker locker(&mutex);
        abandoned = true;
        room.wakeAll();
    }

    // Moves the queued items to out; waits up to wait milliseconds when there are none. False once
    // the passes are over and every item was taken.
    bool take(std::deque<Item> &out, int wait)
    {
        QMutexLocker locker(&mutex);
        if (items.empty() && !closed && wait > 0)
            ready.wait(&mutex, ulong(wait));
        if (items.empty())
            return !closed;
        std::move(items.begin(), items.end(), std::back_inserter(out));
        items.clear();
        queuedChars = 0;
        room.wakeAll();
        return true;
    }
    bool hasFailed()
    {
        QMutexLocker locker(&mutex);
        return failed;
    }

private:
    static constexpr size_t batchItems = 512;
    static constexpr qint64 boundChars = 1 << 23;

    void flush()
    {
        QMutexLocker locker(&mutex);
        while (queuedChars > boundChars && !abandoned)
            room.wait(&mutex);
        if (abandoned)
            throw Abandoned();
        std::move(pending.begin(), pending.end(), std::back_inserter(items));
        queuedChars += pendingChars;
        pending.clear();
        pendingChars = 0;
        ready.wakeAll();
    }

    // The passes' side, not yet handed over.
    std::vector<Item> pending;
    qint64 pendingChars = 0;

    QMutex mutex;
    QWaitCondition ready;
    QWaitCondition room;
    std::deque<Item> items;
    qint64 queuedChars = 0;
    bool closed = false;
    bool failed = false;
    bool abandoned = false;
};

// What the passes leave: their text, and whether the document may keep it as its own.
struct Outcome
{
    QString text;
    bool plain = false;
};

// Stops the passes when the document's side leaves early (the document went away, or an
// exception), so that they never outlive what they read and write.
class PassesGuard
{
public:
    PassesGuard(EditQueue &queue, QFuture<Outcome> &future) : queue(queue), future(future) { }
    ~PassesGuard()
    {
        queue.abandon();
        future.waitForFinished();
    }

private:
    EditQueue &queue;
    QFuture<Outcome> &future;
};

} // namespace

bool DocumentEditRun::run(DDocument *document, const Passes &passes, const Pause &pause, int *applied)
{
    if (applied)
        *applied = 0;
    const QString text = document->linesText();
    if (!pause) {
        DocumentEdits edits(document);
        const QString result = passes(text, edits);
        edits.finish();
        document->cacheText(result);
        if (applied)
            *applied = edits.applied();
        return true;
    }

    EditQueue queue;
    QFuture<Outcome> future = QtConcurrent::run([&queue, &passes, text]() {
        Outcome outcome;
        try {
            outcome.text = passes(text, queue);
            outcome.plain = DDocument::isPlainLines(outcome.text);
            queue.close(false);
        } catch (const EditQueue::Abandoned &) {
            queue.close(true);
        } catch (const std::bad_alloc &) {
            outcome = Outcome();
            queue.close(true);
        }
        return outcome;
    });
    const PassesGuard guard(queue, future);
    const QPointer<DDocument> alive(document);
    DocumentEdits edits(document);
    // Each step's edits are reported by the document when the step ends, so that its layout and
    // highlighting follow in step-sized pieces; the file learns of the change once, at the end.
    document->filling = true;
    bool stepEnded = false;
    std::deque<Item> batch;
    bool more = true;
    while (more) {
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < stepMilliseconds) {
            if (batch.empty() && !(more = queue.take(batch, 0)))
                break;
            if (batch.empty())
                break;
            Item &item = batch.front();
            if (item.passEnd) {
                edits.endPass();
            } else {
                // Ended only before an edit: the last step holds one, so that the end reports it.
                if (stepEnded)
                    edits.endStep();
                stepEnded = false;
                edits.add(std::move(item.edit));
            }
            batch.pop_front();
        }
        if (!more)
            break;
        const int share = text.isEmpty() ? 100 : int(qint64(edits.passPosition()) * 100 / text.size());
        stepEnded = true;
        pause(qBound(0, share, 100));
        if (!alive)
            return false;
        // Nothing to do until the passes hand over more.
        if (batch.empty() && !(more = queue.take(batch, 10)))
            break;
    }
    document->filling = false;
    edits.finish();
    const Outcome outcome = future.result();
    if (applied)
        *applied = queue.hasFailed() ? 0 : edits.applied();
    if (queue.hasFailed()) {
        if (edits.applied() > 0)
            document->undo();
        return false;
    }
    if (outcome.plain)
        document->cacheText(outcome.text, true);
    return true;
}
