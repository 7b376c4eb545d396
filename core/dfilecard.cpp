#include "core/dfilecard.h"

#include "core/cardlibrary.h"
#include "core/cardrule.h"
#include "core/cardsplitter.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace {

// An INCLUDE statement that the loaded library knows: no card of the index.
bool isResolvedInclude(const QString &text, const CardSplitter::Span &span)
{
    const ushort first = text.at(span.start).unicode();
    if (first != 'I' && first != 'i')
        return false;
    DCard card;
    if (card.parseName(QStringRef(&text, span.start, span.end - span.start)) != QLatin1String("INCLUDE"))
        return false;
    const CardDefinition *definition = CardLibrary::cardDefinition(card.storedName);
    return definition && definition->name == "INCLUDE";
}

// One build of an index: the cards found by the splitter's pass, their records (one per card,
// in text order), and the chunks that parse them. Pool tasks that start after the last chunk
// was taken find nothing to do; they hold the build only through a shared pointer.
class IndexBuild
{
public:
    IndexBuild(const QString &text, DFile *file) : text(text), file(file), library(CardLibrary::current()) { }

    // Finds the cards and makes their records; resolved INCLUDE statements get none.
    void split()
    {
        CardLibrary::Scope scope(library);
        spans = DFileCard::cardSpans(text, CardSplitter::bulkDataStart(text), text.size());
        records.reserve(spans.size());
        records.resize(spans.size());
    }

    // Chunk boundaries (indexes into spans) at the first card starts at or after the cuts.
    void cutAt(QVector<int> cuts)
    {
        std::sort(cuts.begin(), cuts.end());
        bounds = {0};
        for (int cut : qAsConst(cuts)) {
            const int at = int(
                std::lower_bound(spans.cbegin(), spans.cend(), cut,
                                 [](const CardSplitter::Span &span, int position) { return span.start < position; })
                - spans.cbegin());
            if (at > bounds.last() && at < spans.size())
                bounds.append(at);
        }
        bounds.append(spans.size());
        multipleIds.resize(size_t(bounds.size() - 1));
    }

    int chunkCount() const { return bounds.size() - 1; }

    // Takes chunks until none is left; each chunk taken is counted as finished when done.
    void work()
    {
        for (int chunk; (chunk = next.fetchAndAddRelaxed(1)) < chunkCount();) {
            run(chunk);
            QMutexLocker locker(&mutex);
            if (++finished == chunkCount())
                allFinished.wakeAll();
        }
    }

    void waitForChunks()
    {
        QMutexLocker locker(&mutex);
        while (finished < chunkCount())
            allFinished.wait(&mutex);
    }

    // The further records of cards that list several IDs, in text order, within the bound of
    // the file; the one move of the records when there are any.
    QSharedPointer<QVector<DFileCard>> finish()
    {
        QVector<QPair<int, QVector<DCard>>> copies;
        int added = 0;
        int rangeRoom = DFileCard::maximumRangeRecords;
        for (const std::vector<int> &chunkSlots : multipleIds) {
            for (int slot : chunkSlots) {
                DFileCard &record = records[slot];
                // A card whose range is cut, and every card past the bound, has the "ID range is
                // too large" error.
                CardProblem rangeProblem;
                QVector<DCard> more
                    = record.card.expandIds(&rangeProblem, qMin(int(DCard::maximumExpandedIds), rangeRoom));
                rangeRoom -= more.size();
                if (rangeProblem.detail == CardProblem::IdRangeTooLarge) {
                    record.hasError = true;
                    record.hasWarning = false;
                }
                if (!more.isEmpty()) {
                    added += more.size();
                    copies.append({slot, std::move(more)});
                }
            }
        }
        QSharedPointer<QVector<DFileCard>> index = QSharedPointer<QVector<DFileCard>>::create();
        if (copies.isEmpty()) {
            index->swap(records);
            return index;
        }
        index->reserve(records.size() + added);
        int slot = 0;
        for (const QPair<int, QVector<DCard>> &expanded : qAsConst(copies)) {
            for (; slot <= expanded.first; ++slot)
                index->append(std::move(records[slot]));
            DFileCard record = index->last();
            for (const DCard &copy : expanded.second) {
                record.card = copy;
                index->append(record);
            }
        }
        for (; slot < records.size(); ++slot)
            index->append(std::move(records[slot]));
        records = QVector<DFileCard>();
        return index;
    }

    const QString &text;
    DFile *const file;
    const CardLibrary::Handle library; // every chunk resolves against the library of the start

private:
    void run(int chunk)
    {
        CardLibrary::Scope scope(library);
        CardProblem problem;
        std::vector<int> &multiple = multipleIds[size_t(chunk)];
        for (int slot = bounds.at(chunk); slot < bounds.at(chunk + 1); ++slot) {
            const CardSplitter::Span &span = spans.at(slot);
            DFileCard &record = records[slot];
            record.card.parse(QStringRef(&text, span.start, span.end - span.start), &problem);
            record.file = file;
            record.position = span.start;
            record.length = span.end - span.start;
            record.hasError = problem.kind & (4 | 8 | 16 | 32);
            record.hasWarning = !record.hasError && (problem.kind & (1 | 2));
            if (record.card.flags & DCard::MultipleIds)
                multiple.push_back(slot);
        }
    }

    QVector<CardSplitter::Span> spans;
    QVector<DFileCard> records;
    QVector<int> bounds;
    std::vector<std::vector<int>> multipleIds; // per chunk, the records of multi-ID cards
    QAtomicInt next {0};
    QMutex mutex;
    QWaitCondition allFinished;
    int finished = 0;
};

} // namespace

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file)
{
    return index(text, file, 1);
}

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file, int chunks)
{
    QVector<int> cuts;
    const qint64 size = text.size();
    for (int i = 1; i < chunks; ++i)
        cuts.append(int(size * i / chunks));
    return index(text, file, cuts);
}

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file, const QVector<int> &cuts)
{
    const QSharedPointer<IndexBuild> build = QSharedPointer<IndexBuild>::create(text, file);
    build->split();
    build->cutAt(cuts);
    // Pool tasks help; the calling thread takes chunks too, so a build never waits for a task
    // that the pool has not started.
    for (int helper = 1; helper < build->chunkCount(); ++helper)
        QtConcurrent::run([build] { build->work(); });
    build->work();
    build->waitForChunks();
    return build->finish();
}

QVector<CardSplitter::Span> DFileCard::cardSpans(const QString &text, int from, int to)
{
    QVector<CardSplitter::Span> spans;
    walkCardSpans(text, from, to, [&spans](const CardSplitter::Span &span) {
        spans.append(span);
        return true;
    });
    return spans;
}

void DFileCard::walkCardSpans(const QString &text, int from, int to,
                              const std::function<bool(const CardSplitter::Span &)> &visit)
{
    const CardSplitter splitter(text, CardRule::LetterStart);
    for (int start = splitter.nextCardStart(from); start >= 0;) {
        const CardSplitter::Span span {start, splitter.cardEnd(start)};
        if (span.end > to)
            return;
        if (!isResolvedInclude(text, span) && !visit(span))
            return;
        // Nothing after the first ENDDATA card is bulk data.
        const ushort first = text.at(start).unicode();
        if ((first == 'E' || first == 'e') && CardRule::isEndData(QStringRef(&text, start, span.end - start)))
            return;
        start = splitter.nextCardStart(span.end);
    }
}

int DFileCard::chunksFor(int textLength)
{
    const int minimumChunk = 2 << 20;
    if (textLength < 4 << 20)
        return 1;
    return qBound(1, textLength / minimumChunk, QThreadPool::globalInstance()->maxThreadCount());
}
