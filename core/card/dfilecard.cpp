#include "core/card/dfilecard.h"

#include "core/card/cardlibrary.h"
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/card/fieldmaparena.h"
#include "core/run/hugepages.h"
#include "core/run/pooljobs.h"

#include <algorithm>
#include <cstring>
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

bool isEndDataCard(const QString &text, const CardSplitter::Span &span)
{
    const ushort first = text.at(span.start).unicode();
    return (first == 'E' || first == 'e') && CardRule::isEndData(QStringRef(&text, span.start, span.end - span.start));
}

// The cards of the index from a card start (or -1): visit gets each card that begins before
// `before` and ends at or before `to`, resolved INCLUDE statements left out, and returns false to
// stop the walk. Returns the first card start at or after `before` (-1 when the walk stopped
// otherwise or no card follows); endData tells whether it stopped after the first ENDDATA card.
template<typename Visit>
int walkCards(const CardSplitter &splitter, const QString &text, int start, int before, int to, Visit visit,
              bool *endData = nullptr)
{
    for (; start >= 0;) {
        if (start >= before)
            return start;
        const CardSplitter::Span span {start, splitter.cardEnd(start)};
        if (span.end > to)
            return -1;
        if (!isResolvedInclude(text, span) && !visit(span))
            return -1;
        // Nothing after the first ENDDATA card is bulk data.
        if (isEndDataCard(text, span)) {
            if (endData)
                *endData = true;
            return -1;
        }
        start = splitter.nextCardStart(span.end);
    }
    return -1;
}

// One build of an index, in chunks of the text that the pool and the calling thread take in
// turn: each chunk first finds the cards that begin in its part of the text, then, once the
// chunks have been joined and counted, parses them into its own part of the one array of records.
class IndexBuild
{
public:
    IndexBuild(const QString &text, DFile *file) : text(text), file(file), library(CardLibrary::current()) { }

    QSharedPointer<QVector<DFileCard>> build(QVector<int> cuts)
    {
        const int bulk = CardSplitter::bulkDataStart(text);
        std::sort(cuts.begin(), cuts.end());
        QVector<int> starts {bulk};
        for (int cut : qAsConst(cuts)) {
            // From the start of the line that follows the cut.
            const int lineStart = cut <= bulk ? bulk : text.indexOf(QLatin1Char('\n'), cut - 1) + 1;
            if (lineStart > starts.last() && lineStart < text.size())
                starts.append(lineStart);
        }
        chunks.resize(starts.size());
        for (int k = 0; k < chunks.size(); ++k) {
            chunks[k].from = starts.at(k);
            chunks[k].before = k + 1 < starts.size() ? starts.at(k + 1) : text.size() + 1;
        }
        Chunk *parts = chunks.data();
        PoolJobs::run(chunks.size(), [this, parts](int k) { walk(parts[k], -1); });
        const int total = join();
        parts = chunks.data();
        if (total == 0)
            return QSharedPointer<QVector<DFileCard>>::create();

        // The records are made in place by the chunks, each in its own part of the array.
        QTypedArrayData<DFileCard> *data = QTypedArrayData<DFileCard>::allocate(total);
        Q_CHECK_PTR(data);
        data->size = total;
        DFileCard *records = data->begin();
        // A pool thread's heap is not on huge pages of itself: the records are touched first here.
        HugePages::advise(records, sizeof(DFileCard) * size_t(total));
        try {
            PoolJobs::run(chunks.size(), [this, parts, records](int k) { parse(parts[k], records); });
        } catch (...) {
            // Every record is made by now, also where a chunk failed.
            QVector<DFileCard> made(QArrayDataPointerRef<DFileCard> {data});
            throw;
        }
        return finish(data);
    }

private:
    struct Chunk
    {
        int from = 0; // the line start the walk begins at
        int before = 0; // the chunk's cards begin before this
        int first = -1; // the first card start the walk met
        int next = -1; // the first card start at or after `before`: where the next chunk begins
        bool endData = false;
        QVector<CardSplitter::Span> spans;
        int record = 0; // the index of its first record
        std::vector<int> multipleIds; // its records of multi-ID cards
    };

    void walk(Chunk &chunk, int start) const
    {
        CardLibrary::Scope scope(library);
        const CardSplitter splitter(text, CardRule::LetterStart);
        chunk.spans.clear();
        chunk.spans.reserve((qMin(chunk.before, text.size()) - chunk.from) / 40 + 16);
        chunk.endData = false;
        chunk.first = start >= 0 ? start : splitter.nextCardStart(chunk.from);
        chunk.next = walkCards(
            splitter, text, chunk.first, chunk.before, text.size(),
            [&chunk](const CardSplitter::Span &span) {
                chunk.spans.append(span);
                return true;
            },
            &chunk.endData);
    }

    // Each chunk must begin where the walk of the one before left off: a chunk whose part of the
    // text began inside a card (an INCLUDE path over lines) is walked again from there. Nothing
    // after the first ENDDATA card counts. Returns the number of records.
    int join()
    {
        int total = 0;
        int expected = chunks.isEmpty() ? -1 : chunks.first().first;
        int used = 0;
        for (Chunk &chunk : chunks) {
            if (expected < 0)
                break;
            if (chunk.first != expected)
                walk(chunk, expected);
            chunk.record = total;
            total += chunk.spans.size();
            ++used;
            expected = chunk.endData ? -1 : chunk.next;
        }
        chunks.resize(used);
        return total;
    }

    void parse(Chunk &chunk, DFileCard *records) const
    {
        CardLibrary::Scope scope(library);
        qint64 characters = 0;
        for (const CardSplitter::Span &span : qAsConst(chunk.spans))
            characters += span.end - span.start;
        FieldMapArena arena(characters * 5 / 2);
        FieldMapArena::Scope arenaScope(&arena);
        CardProblem problem;
        DFileCard *record = records + chunk.record;
        int made = 0;
        try {
            for (const CardSplitter::Span &span : qAsConst(chunk.spans)) {
                new (record) DFileCard;
                ++made;
                record->card.parse(QStringRef(&text, span.start, span.end - span.start), &problem);
                record->file = file;
                record->position = span.start;
                record->length = span.end - span.start;
                record->hasError = problem.kind & (4 | 8 | 16 | 32);
                record->hasWarning = !record->hasError && (problem.kind & (1 | 2));
                if (record->card.flags & DCard::MultipleIds)
                    chunk.multipleIds.push_back(int(record - records));
                ++record;
            }
        } catch (...) {
            for (; made < chunk.spans.size(); ++made)
                new (records + chunk.record + made) DFileCard;
            throw;
        }
        chunk.spans = QVector<CardSplitter::Span>();
    }

    // The index of the records made: with the further records of cards that list several IDs,
    // in text order, within the bound of the file, when there are any.
    QSharedPointer<QVector<DFileCard>> finish(QTypedArrayData<DFileCard> *data) const
    {
        DFileCard *records = data->begin();
        const int count = data->size;
        struct Expanded
        {
            int slot;
            QVector<DCard> cards;
            int addedBefore; // records that the expansions before this one add
        };
        std::vector<Expanded> expanded;
        int added = 0;
        int rangeRoom = DFileCard::maximumRangeRecords;
        for (const Chunk &chunk : chunks) {
            for (int slot : chunk.multipleIds) {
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
                    expanded.push_back({slot, std::move(more), added});
                    added += expanded.back().cards.size();
                }
            }
        }
        if (expanded.empty())
            return QSharedPointer<QVector<DFileCard>>::create(QArrayDataPointerRef<DFileCard> {data});

        // Each chunk moves its records (relocatable: a plain copy of their bytes) behind the
        // records the expansions before them add, with its own expansions after their cards.
        QTypedArrayData<DFileCard> *all = QTypedArrayData<DFileCard>::allocate(count + added);
        Q_CHECK_PTR(all);
        all->size = count + added;
        DFileCard *target = all->begin();
        HugePages::advise(target, sizeof(DFileCard) * size_t(count + added));
        PoolJobs::run(chunks.size(), [&](int k) {
            const int begin = chunks.at(k).record;
            const int end = k + 1 < chunks.size() ? chunks.at(k + 1).record : count;
            auto next = std::lower_bound(expanded.cbegin(), expanded.cend(), begin,
                                         [](const Expanded &e, int slot) { return e.slot < slot; });
            qint64 out = begin + (next != expanded.cend() ? next->addedBefore : added);
            for (int from = begin; from < end;) {
                const bool expands = next != expanded.cend() && next->slot < end;
                const int stop = expands ? next->slot + 1 : end;
                std::memcpy(static_cast<void *>(target + out), records + from, sizeof(DFileCard) * size_t(stop - from));
                out += stop - from;
                from = stop;
                if (!expands)
                    continue;
                // Copies of the record just moved (they take no allocation), each with its ID.
                const DFileCard &original = target[out - 1];
                for (const DCard &card : next->cards) {
                    new (target + out) DFileCard(original);
                    target[out].card = card;
                    ++out;
                }
                ++next;
            }
        });
        // The records were moved out: their old block goes without them.
        QTypedArrayData<DFileCard>::deallocate(data);
        return QSharedPointer<QVector<DFileCard>>::create(QArrayDataPointerRef<DFileCard> {all});
    }

    const QString &text;
    DFile *const file;
    const CardLibrary::Handle library; // every chunk resolves against the library of the start
    QVector<Chunk> chunks;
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
    return IndexBuild(text, file).build(cuts);
}

void DFileCard::walkCardSpans(const QString &text, int from, int to,
                              const std::function<bool(const CardSplitter::Span &)> &visit)
{
    const CardSplitter splitter(text, CardRule::LetterStart);
    walkCards(splitter, text, splitter.nextCardStart(from), text.size() + 1, to, visit);
}

int DFileCard::chunksFor(int textLength)
{
    // Several chunks a thread, so that a thread slowed down by other work holds up no build.
    const int minimumChunk = 1 << 20;
    if (textLength < 4 << 20)
        return 1;
    return qBound(1, textLength / minimumChunk, 4 * PoolJobs::width());
}
