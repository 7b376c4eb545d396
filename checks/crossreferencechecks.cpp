#include "checks/crossreferencechecks.h"

#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "modeltree/dmodel.h"
#include "search/toolreport.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const CardDefinition *definitionOf(const DFileCard *card)
{
    return card && (card->card.flags & DCard::Resolved) ? card->card.definition : nullptr;
}

// Whether a card's definition is in a check's set. Cards of one definition mostly stand together,
// so the last answer is kept beside the set.
class Participation
{
public:
    explicit Participation(const QSet<const CardDefinition *> &definitions) : definitions(definitions) { }
    bool operator()(const DFileCard *card)
    {
        const CardDefinition *definition = definitionOf(card);
        if (definition != last) {
            last = definition;
            lastAnswer = definition && definitions.contains(definition);
        }
        return lastAnswer;
    }

private:
    const QSet<const CardDefinition *> &definitions;
    const CardDefinition *last = nullptr;
    bool lastAnswer = false;
};

// Numbers for the card records of the top-level rows, for marks in a plain array. The records of
// one file's index stand in one array, in the order of their rows, so the rows make a few runs of
// consecutive records; a file that the model reads twice gives the same records twice, and they
// get the same numbers.
class RecordNumbers
{
public:
    explicit RecordNumbers(const QVector<DModelItem *> &rows)
    {
        for (int row = 0; row < rows.size();) {
            const DFileCard *first = rows.at(row)->card;
            int end = row + 1;
            while (end < rows.size() && rows.at(end)->card == first + (end - row))
                ++end;
            runs.append({first, first + (end - row), 0});
            row = end;
        }
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return before(a.begin, b.begin); });
        // Overlapping runs become one.
        QVector<Run> joined;
        for (const Run &run : qAsConst(runs)) {
            if (!joined.isEmpty() && before(run.begin, joined.last().end)) {
                if (before(joined.last().end, run.end))
                    joined.last().end = run.end;
                continue;
            }
            joined.append(run);
        }
        runs = joined;
        for (Run &run : runs) {
            run.firstNumber = total;
            total += int(run.end - run.begin);
        }
    }

    int count() const { return total; }

    // The number of a record of the rows; -1 for any other.
    int number(const DFileCard *card)
    {
        if (last < 0 || !inside(card, runs.at(last))) {
            const auto found
                = std::upper_bound(runs.cbegin(), runs.cend(), card,
                                   [](const DFileCard *c, const Run &run) { return before(c, run.begin); });
            if (found == runs.cbegin() || !inside(card, *(found - 1)))
                return -1;
            last = int(found - runs.cbegin()) - 1;
        }
        const Run &run = runs.at(last);
        return run.firstNumber + int(card - run.begin);
    }

private:
    struct Run
    {
        const DFileCard *begin;
        const DFileCard *end;
        int firstNumber;
    };
    // Records of different files lie in different arrays: compared in the total order of pointers.
    static bool before(const DFileCard *a, const DFileCard *b) { return std::less<const DFileCard *>()(a, b); }
    static bool inside(const DFileCard *card, const Run &run)
    {
        return !before(card, run.begin) && before(card, run.end);
    }

    QVector<Run> runs;
    int total = 0;
    int last = -1;
};

// The key of the secondary duplicate check: the referencing card's ID and definition and the card
// it references.
struct SecondaryKey
{
    int id;
    const CardDefinition *definition;
    const DFileCard *referenced;
    int part;

    bool operator==(const SecondaryKey &other) const
    {
        return id == other.id && definition == other.definition && referenced == other.referenced && part == other.part;
    }
};

uint qHash(const SecondaryKey &key, uint seed = 0)
{
    return ::qHash(key.id, seed) ^ ::qHash(key.definition, seed) ^ ::qHash(key.referenced, seed + 1)
        ^ ::qHash(key.part, seed + 2);
}

// The records of one card's text: a card that defines several IDs has one record per ID.
bool sameCard(const DFileCard *a, const DFileCard *b)
{
    return a == b || (a->file == b->file && a->position == b->position);
}

// Whether a card's ID shares its space with that of an earlier card of its family: the earlier
// card's list of cards names it, or the list is empty. Cards of the family "Other" are of every
// kind, and one without a list shares only with cards of its own name.
bool sharesIds(const CardDefinition *earlier, const CardDefinition *later)
{
    if (earlier->family != later->family)
        return false;
    if (!earlier->cards.isEmpty())
        return earlier->cards.contains(later->name);
    const quint8 otherFamily = 0x80;
    return earlier->family != otherFamily || earlier->name == later->name;
}

} // namespace

CrossReferenceChecks::CrossReferenceChecks(ToolReport &report, const QSharedPointer<DFile> &model, int buffer)
    : report(report), modelFile(model), buffer(buffer), sections(model->fileTree()->cardModel->sections())
{
}

void CrossReferenceChecks::nameModelFiles()
{
    const DModel *model = modelFile->fileTree()->cardModel;
    // Among the widest rows is the first row of each file.
    const QVector<DModelItem *> &rows = model->rootItem()->children;
    for (const int row : model->widestRows()) {
        if (row < rows.size() && rows.at(row)->card)
            modelFileName(rows.at(row)->card);
    }
}

void CrossReferenceChecks::reportReplications(const QString &indent)
{
    for (const ModelSections::FileReplications &file : sections.replicationFiles()) {
        const DFileTreeItem *item = modelFile->fileTree()->itemOf(file.file);
        report.filePosition(file.file->path(),
                            indent
                                + tr("Warning: %Ln replication line(s) in model file '%1' not expanded: the cards "
                                     "they stand for are not cross-referenced.",
                                     nullptr, file.lines.size())
                                      .arg(item ? item->includePath : QStringLiteral("[unknown]")),
                            file.lines.first().position, file.lines.first().length);
    }
}

QString CrossReferenceChecks::excerpt(const DFileCard *card)
{
    auto it = fileTexts.find(card->file);
    if (it == fileTexts.end())
        it = fileTexts.insert(card->file, card->file ? card->file->text(true) : QString());
    QStringRef text = it->midRef(card->position, card->length);
    // The card's first line: a line break inside the first 16 characters would split the report line.
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        text = text.left(lineEnd);
    return text.left(16).trimmed().toString() + QStringLiteral(" ...");
}

QString CrossReferenceChecks::modelFileName(const DFileCard *card)
{
    auto it = fileNames.find(card->file);
    if (it == fileNames.end()) {
        const DFileTreeItem *item = card->file ? modelFile->fileTree()->itemOf(card->file) : nullptr;
        it = fileNames.insert(card->file, item ? item->includePath : QStringLiteral("[unknown]"));
    }
    return *it;
}

void CrossReferenceChecks::cardLine(const DFileCard *card, const QString &line)
{
    report.filePosition(card->file ? card->file->path() : QString(), line, card->position, card->length);
}

void CrossReferenceChecks::overflow(const QString &indent, const QString &what)
{
    report.text(indent + tr("*** OVERFLOW - only the first %L1 %2 have been reported. ***").arg(buffer).arg(what));
}

int CrossReferenceChecks::missing(const Definitions &definitions, const QString &indent)
{

    const DModelItem *root = modelFile->fileTree()->cardModel->rootItem();
    Participation takesPart(definitions);
    int n = 0;
    const DFileCard *previous = nullptr;
    for (const DModelItem *item : root->children) {
        // The further records of a card that defines several IDs (LSEQ, ...) hold its references
        // again: each card is reported once.
        const bool copy = previous && previous->file == item->card->file && previous->position == item->card->position;
        previous = item->card;
        if (copy || !takesPart(item->card))
            continue;
        for (const DModelItem *child : item->children) {
            if (child->card)
                continue;
            if (n++ < buffer) {
                cardLine(item->card,
                         indent
                             + tr("MISSING id: '%1' in card: '%2' from model file: '%3'")
                                   .arg(item->referencedId(child))
                                   .arg(excerpt(item->card), modelFileName(item->card)));
            }
        }
    }
    if (n > buffer)
        overflow(indent, tr("missing cards"));
    return n;
}

int CrossReferenceChecks::orphans(const Definitions &definitions, const QString &indent)
{

    const QVector<DModelItem *> &rows = modelFile->fileTree()->cardModel->rootItem()->children;
    RecordNumbers numbers(rows);
    // The records that some reference row holds.
    std::vector<bool> referenced(size_t(numbers.count()), false);
    for (const DModelItem *item : rows) {
        for (const DModelItem *child : item->children) {
            const int number = child->card ? numbers.number(child->card) : -1;
            if (number >= 0)
                referenced[size_t(number)] = true;
        }
    }
    // A card that lists an ID again (SPOINT, whose list of cards leaves itself out) names the same
    // point: one of its records of that ID in the part referenced stands for all.
    const CardIdIndex &byId = modelFile->fileTree()->cardModel->cardsById();
    const auto referencedAgain = [&](const DModelItem *item) {
        const CardDefinition *definition = definitionOf(item->card);
        if (!definition || definition->cards.isEmpty() || definition->cards.contains(definition->name))
            return false;
        const int id = item->card->card.id;
        const int part = sections.partOfRow(item->row);
        for (auto it = byId.constFind(id); it != byId.cend() && it.key() == id; ++it) {
            const int number = numbers.number(it.value());
            if (number >= 0 && referenced[size_t(number)] && definitionOf(it.value()) == definition
                && sections.partOfRow(it.row()) == part)
                return true;
        }
        return false;
    };
    // Candidates in load order: every card record of the model is a top-level item.
    Participation takesPart(definitions);
    int n = 0;
    for (const DModelItem *item : rows) {
        const DFileCard *card = item->card;
        if (referenced[size_t(numbers.number(card))]
            || !(card->card.flags & (DCard::PrimaryKeyId | DCard::SecondaryKeyId)) || !takesPart(card)
            || referencedAgain(item))
            continue;
        if (n++ < buffer) {
            cardLine(card,
                     indent
                         + tr("ORPHANED id: '%1' in card: '%2' from model file: '%3'")
                               .arg(card->card.id)
                               .arg(excerpt(card), modelFileName(card)));
        }
    }
    if (n > buffer)
        overflow(indent, tr("orphaned cards"));
    return n;
}

int CrossReferenceChecks::duplicates(const Definitions &definitions, const QString &indent)
{

    const CardIdIndex &byId = modelFile->fileTree()->cardModel->cardsById();
    int n = 0;
    const auto reportPair = [&](const QStringList &lines, const DFileCard *first, const DFileCard *second) {
        if (n++ >= buffer)
            return;
        report.text(lines.at(0));
        cardLine(first, lines.at(1));
        cardLine(second, lines.at(2));
    };
    // The records of one ID with the superelement part of each: each part is an ID space of its own.
    struct Record
    {
        const DFileCard *card;
        int part;
    };
    QVector<Record> records;
    QVector<Record> kept;
    QHash<QPair<int, const CardDefinition *>, const DFileCard *> singletons;
    Participation takesPart(definitions);
    // The records of one ID stand together, the one inserted (loaded) last first.
    for (auto it = byId.cbegin(); it != byId.cend();) {
        const int id = it.key();
        // Most IDs have one record.
        auto next = it;
        ++next;
        if (next == byId.cend() || next.key() != id) {
            it = next;
            continue;
        }
        records.clear();
        for (; it != byId.cend() && it.key() == id; ++it)
            records.append({it.value(), sections.partOfRow(it.row())});
        if (id != 0) {
            // Each card against the first kept card of its ID space; one of a space not seen yet
            // is kept, so that later cards of every space find theirs.
            kept.clear();
            for (const Record &record : qAsConst(records)) {
                const DFileCard *card = record.card;
                if (!(card->card.flags & DCard::PrimaryKeyId) || !takesPart(card))
                    continue;
                const auto earlier = std::find_if(kept.cbegin(), kept.cend(), [&record](const Record &first) {
                    return first.part == record.part
                        && sharesIds(first.card->card.definition, record.card->card.definition);
                });
                if (earlier == kept.cend()) {
                    kept.append(record);
                    continue;
                }
                const DFileCard *first = earlier->card;
                reportPair(
                    {indent + tr("DUPLICATE id: '%1' found in:").arg(id),
                     indent + tr(" this card: '%1' from model file: '%2'").arg(excerpt(first), modelFileName(first)),
                     indent + tr("  and card: '%1' from model file: '%2'").arg(excerpt(card), modelFileName(card))},
                    first, card);
            }
        } else {
            singletons.clear();
            for (const Record &record : qAsConst(records)) {
                const DFileCard *card = record.card;
                if (!takesPart(card) || card->card.definition->family != 0x01)
                    continue;
                const QPair<int, const CardDefinition *> key(record.part, card->card.definition);
                auto found = singletons.find(key);
                if (found == singletons.end()) {
                    singletons.insert(key, card);
                    continue;
                }
                reportPair({indent + tr("DUPLICATE singleton: '%1' found in:").arg(card->card.name()),
                            indent + tr(" this model file: '%1'").arg(modelFileName(*found)),
                            indent + tr("  and model file: '%1'").arg(modelFileName(card))},
                           *found, card);
            }
        }
    }
    if (n > buffer)
        overflow(indent, tr("duplicate cards"));
    return n;
}

int CrossReferenceChecks::secondaryDuplicates(const Definitions &left, const Definitions &right, const QString &indent)
{

    const DModelItem *root = modelFile->fileTree()->cardModel->rootItem();
    // The first card of each key, and the card that met the key last: a card that names one card
    // twice (FORCE1 with G = G2) meets its key once.
    struct Holders
    {
        const DFileCard *first;
        const DFileCard *last;
    };
    QHash<SecondaryKey, Holders> firsts;
    Participation inLeft(left);
    Participation inRight(right);
    int n = 0;
    for (const DModelItem *item : root->children) {
        const DFileCard *card = item->card;
        if (!item->isExpandable() || !(card->card.flags & DCard::SecondaryKeyId) || !inLeft(card))
            continue;
        const int part = sections.partOfRow(item->row);
        for (const DModelItem *child : item->children) {
            const DFileCard *referenced = child->card;
            if (!inRight(referenced))
                continue;
            const SecondaryKey key {card->card.id, card->card.definition, referenced, part};
            auto found = firsts.find(key);
            if (found == firsts.end()) {
                firsts.insert(key, {card, card});
                continue;
            }
            if (found->last == card || sameCard(found->first, card))
                continue;
            found->last = card;
            if (n++ >= buffer)
                continue;
            const DFileCard *first = found->first;
            report.text(indent
                        + tr("SECONDARY DUPLICATE id '%1' and reference card '%2' with id '%3' found in:")
                              .arg(card->card.id)
                              .arg(referenced->card.name())
                              .arg(referenced->card.id));
            cardLine(first,
                     indent + tr(" this card: '%1' from model file: '%2'").arg(excerpt(first), modelFileName(first)));
            cardLine(card,
                     indent + tr("  and card: '%1' from model file: '%2'").arg(excerpt(card), modelFileName(card)));
        }
    }
    if (n > buffer)
        overflow(indent, tr("secondary duplicate cards"));
    return n;
}
