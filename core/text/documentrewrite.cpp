#include "core/text/documentrewrite.h"

#include "core/card/replacementsink.h"
#include "core/run/eventwait.h"
#include "core/run/offthread.h"
#include "core/text/ddocument.h"
#include "core/text/documentreplacements.h"
#include "core/text/undogroups.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {

// How long the passes of a rewrite without pauses may wait for a pool thread before they run on the
// calling thread.
constexpr int startMilliseconds = 100;

// One edit, its text in the characters of its batch, or the end of a pass.
struct Item
{
    int start = 0;
    int end = 0;
    int textStart = 0;
    int textLength = 0;
    bool passEnd = false;
};

// Edits handed over together, their texts in one string: the document's thread frees one block a
// batch, not one a string that a pool thread allocated.
struct Batch
{
    std::vector<Item> items;
    QString text;
};

// The edits on their way from the pool to the document's thread. The passes wait while the
// edits that are not yet in the document hold more than a bound of characters, so that a fast
// pass does not pile up the new text a second time.
class ReplacementQueue : public ReplacementSink
{
public:
    struct Abandoned
    {
    };

    void add(TextReplacement edit) override
    {
        if (pending.items.empty()) {
            pending.items.reserve(batchItems);
            pending.text.reserve(batchChars);
        }
        pending.items.push_back({edit.start, edit.end, pending.text.size(), edit.text.size(), false});
        pending.text += edit.text;
        if (pending.items.size() >= batchItems || pending.text.size() >= batchChars)
            flush();
    }
    void endPass() override
    {
        pending.items.push_back({0, 0, 0, 0, true});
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
        EventWait::wake();
        ready.wakeAll();
    }
    // The document's side gives up: a waiting pass is woken and ends.
    void abandon()
    {
        QMutexLocker locker(&mutex);
        abandoned = true;
        room.wakeAll();
    }

    // Moves the queued batches to out. False once the passes are over and every batch was taken.
    bool take(std::deque<Batch> &out)
    {
        QMutexLocker locker(&mutex);
        return takeLocked(out);
    }
    // The passes run on their thread.
    void markStarted()
    {
        QMutexLocker locker(&mutex);
        started = true;
        ready.wakeAll();
    }
    // Whether the passes began within milliseconds.
    bool waitStarted(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        QMutexLocker locker(&mutex);
        while (!started && ready.wait(&mutex, deadline)) { }
        return started;
    }
    // As take(), waiting for a batch or the end of the passes: only while they surely run on a
    // thread of their own.
    bool takeWaiting(std::deque<Batch> &out)
    {
        QMutexLocker locker(&mutex);
        while (batches.empty() && !closed)
            ready.wait(&mutex);
        return takeLocked(out);
    }
    // Batches wait, or the passes are over: take() has something to say.
    bool isReady()
    {
        QMutexLocker locker(&mutex);
        return !batches.empty() || closed;
    }
    bool hasFailed()
    {
        QMutexLocker locker(&mutex);
        return failed;
    }

private:
    static constexpr size_t batchItems = 512;
    static constexpr int batchChars = 1 << 16;
    static constexpr qint64 boundChars = 1 << 21;

    bool takeLocked(std::deque<Batch> &out)
    {
        if (batches.empty())
            return !closed;
        std::move(batches.begin(), batches.end(), std::back_inserter(out));
        batches.clear();
        queuedChars = 0;
        room.wakeAll();
        return true;
    }

    void flush()
    {
        if (pending.items.empty())
            return;
        const qint64 chars = pending.text.size() + 8 * qint64(pending.items.size());
        QMutexLocker locker(&mutex);
        while (queuedChars > boundChars && !abandoned)
            room.wait(&mutex);
        if (abandoned)
            throw Abandoned();
        const bool first = batches.empty();
        batches.push_back(std::move(pending));
        pending = Batch();
        queuedChars += chars;
        // The document's thread waits for the first batch, by events or on ready.
        if (first) {
            EventWait::wake();
            ready.wakeAll();
        }
    }

    // The passes' side, not yet handed over.
    Batch pending;

    QMutex mutex;
    QWaitCondition room;
    QWaitCondition ready;
    std::deque<Batch> batches;
    qint64 queuedChars = 0;
    bool started = false;
    bool closed = false;
    bool failed = false;
    bool abandoned = false;
};

// What the passes leave: their text, and whether the document may keep it as its own.
struct Outcome
{
    QString text;
    bool plain = false;
    std::exception_ptr failure; // what the passes threw, other than the queue's abandon
};

// Runs the passes over text, their edits into queue, which it closes: what they threw, other than
// the queue's abandon, in the outcome's failure.
Outcome runPasses(ReplacementQueue &queue, const DocumentRewrite::Passes &passes, const QString &text)
{
    Outcome outcome;
    try {
        outcome.text = passes(text, queue);
        outcome.plain = !outcome.text.isNull() && DDocument::isPlainLines(outcome.text);
        queue.close(false);
    } catch (const ReplacementQueue::Abandoned &) {
        queue.close(true);
    } catch (...) {
        outcome = Outcome();
        outcome.failure = std::current_exception();
        queue.close(true);
    }
    return outcome;
}

// Stops the passes when the document's side leaves early (the document went away, or an
// exception), so that they never outlive what they read and write.
class PassesGuard
{
public:
    PassesGuard(ReplacementQueue &queue, QFuture<Outcome> &future) : queue(queue), future(future) { }
    ~PassesGuard()
    {
        queue.abandon();
        offThreadPool().finish(future);
    }

private:
    ReplacementQueue &queue;
    QFuture<Outcome> &future;
};

// Runs the passes on a thread of their own and puts their edits in as they hand them over, all in
// one edit block, as the calling thread's own passes would; what the passes threw is thrown here
// after the edits that came before it. False when no thread took the passes up within a while
// (the pool's threads all busy, or none to be had): nothing was done then. This thread waits for
// the passes only once they run.
bool applyAtOnce(DDocument *document, const DocumentRewrite::Passes &passes, const QString &text, int *applied)
{
    enum Claim { Waiting, Running, GivenUp };
    ReplacementQueue queue;
    // Given up, the passes' task does nothing when a thread takes it later.
    const auto claim = std::make_shared<std::atomic<int>>(Waiting);
    std::optional<QFuture<Outcome>> started = offThreadPool().tryRun([claim, &queue, &passes, text]() {
        int waiting = Waiting;
        if (!claim->compare_exchange_strong(waiting, Running))
            return Outcome();
        queue.markStarted();
        return runPasses(queue, passes, text);
    });
    if (!started)
        return false;
    int waiting = Waiting;
    if (!queue.waitStarted(startMilliseconds) && claim->compare_exchange_strong(waiting, GivenUp))
        return false;
    QFuture<Outcome> future = *started;
    const PassesGuard guard(queue, future);
    DocumentReplacements edits(document);
    std::deque<Batch> batches;
    while (queue.takeWaiting(batches)) {
        for (const Batch &batch : batches) {
            for (const Item &item : batch.items) {
                if (item.passEnd)
                    edits.endPass();
                else
                    edits.add({item.start, item.end,
                               QString::fromRawData(batch.text.constData() + item.textStart, item.textLength)});
            }
        }
        batches.clear();
    }
    edits.finish();
    offThreadPool().finish(future);
    const Outcome outcome = future.result();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if (outcome.plain)
        document->cacheText(outcome.text, true);
    if (applied)
        *applied = edits.applied();
    return true;
}

} // namespace

bool DocumentRewrite::run(DDocument *document, const Passes &passes, const Pause &pause, int *applied)
{
    if (applied)
        *applied = 0;
    const QString text = document->linesText();
    if (!pause && applyAtOnce(document, passes, text, applied))
        return true;
    ReplacementQueue queue;
    // The passes' own threads: they never queue behind the pool's tasks (which they may use).
    std::optional<QFuture<Outcome>> started;
    if (pause)
        started = offThreadPool().tryRun([&queue, &passes, text]() { return runPasses(queue, passes, text); });
    // Without a thread for the passes they run here, the document taking their edits as they come.
    if (!started) {
        DocumentReplacements edits(document);
        const QString result = passes(text, edits);
        edits.finish();
        if (!result.isNull())
            document->cacheText(result);
        if (applied)
            *applied = edits.applied();
        return true;
    }

    QFuture<Outcome> future = *started;
    const PassesGuard guard(queue, future);
    const QPointer<DDocument> alive(document);
    const int undoBase = document->availableUndoSteps();
    DocumentReplacements edits(document, DocumentReplacements::InSteps);
    // Each step's edits are reported by the document when the step ends, so that its layout and
    // highlighting follow in step-sized pieces; the file learns of the change once, at the end.
    document->filling = true;
    std::deque<Batch> batches;
    size_t next = 0; // the next item of the first batch
    // Of an item larger than a step, what went in so far: the characters taken out and put in.
    int partOut = 0;
    int partIn = 0;
    int extraParts = 0; // the parts beyond the first of such items
    bool more = true;
    // The next item handed over, or null while none waits (more false once the passes are over).
    const auto nextItem = [&]() -> const Item * {
        if (batches.empty() && !(more = queue.take(batches)))
            return nullptr;
        return batches.empty() ? nullptr : &batches.front().items[next];
    };
    // The characters that the rest of item takes out and puts in.
    const auto size = [&](const Item &item) { return item.end - item.start - partOut + item.textLength - partIn; };
    // Puts the next item in, or its next part of at most stepCharacters characters; the characters
    // it took out and put in.
    const auto applyItem = [&] {
        const Batch &batch = batches.front();
        const Item &item = batch.items[next];
        const int out = item.end - item.start - partOut;
        const int in = item.textLength - partIn;
        int takeOut = out;
        int takeIn = in;
        if (!item.passEnd && out + in > stepCharacters) {
            takeOut = qMin(out, stepCharacters / 2);
            takeIn = qMin(in, stepCharacters - takeOut);
            takeOut = qMin(out, stepCharacters - takeIn);
        }
        if (item.passEnd)
            edits.endPass();
        else
            edits.add({item.start + partOut, item.start + partOut + takeOut,
                       QString::fromRawData(batch.text.constData() + item.textStart + partIn, takeIn)});
        if (takeOut < out || takeIn < in) {
            partOut += takeOut;
            partIn += takeIn;
            ++extraParts;
            return takeOut + takeIn;
        }
        partOut = 0;
        partIn = 0;
        // The edit's text is in the document now.
        if (++next == batch.items.size()) {
            batches.pop_front();
            next = 0;
        }
        return takeOut + takeIn;
    };
    while (more) {
        // Steps until the pause, about stepMilliseconds apart.
        QElapsedTimer sincePause;
        sincePause.start();
        const Item *item = nextItem();
        while (item) {
            // The ends of passes go in at once, so that every step holds an edit.
            for (; item && item->passEnd; item = nextItem())
                applyItem();
            if (!item)
                break;
            // An item larger than a step begins one.
            edits.step([&] {
                int characters = 0;
                do
                    characters += applyItem();
                while (characters < stepCharacters && sincePause.elapsed() < stepMilliseconds && (item = nextItem())
                       && (item->passEnd || size(*item) <= stepCharacters));
            });
            if (sincePause.elapsed() >= stepMilliseconds)
                break;
            item = nextItem();
        }
        if (!more)
            break;
        const int share = text.isEmpty() ? 100 : int(qint64(edits.passPosition()) * 100 / text.size());
        pause(qBound(0, share, 100));
        if (!alive)
            return false;
        // Nothing to do until the passes hand over more: the event loop runs meanwhile, so that
        // passes starved by other processes leave the window live.
        if (batches.empty()) {
            EventWait::until([&queue] { return queue.isReady(); }, EventWait::InputHandled);
            if (!alive)
                return false;
            if (!(more = queue.take(batches)))
                break;
        }
    }
    document->filling = false;
    if (edits.applied() > 0)
        emit document->rewritten();
    // The watcher's notice of the end wakes the event loop.
    QFutureWatcher<Outcome> ending;
    ending.setFuture(future);
    EventWait::until([&future] { return future.isFinished(); }, EventWait::InputHandled);
    if (!alive)
        return false;
    const Outcome outcome = future.result();
    if (applied)
        *applied = queue.hasFailed() ? 0 : edits.applied() - extraParts;
    if (queue.hasFailed()) {
        while (document->availableUndoSteps() > undoBase && document->isUndoAvailable())
            document->undo();
        return false;
    }
    if (edits.undoSteps() > 0)
        UndoGroups::of(document)->add(undoBase, document->availableUndoSteps());
    if (outcome.plain)
        document->cacheText(outcome.text, true);
    return true;
}
