#include "core/card/cardconversion.h"

#include "core/card/cardlibrary.h"
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/card/dcard.h"
#include "core/regex/dscriptengine.h"
#include "core/run/pooljobs.h"
#include "core/settings/settingstable.h"

#include <QCoreApplication>
#include <QVector>

#include <algorithm>
#include <vector>

namespace {

const QChar lineFeed = QLatin1Char('\n');

// The cards of a chunk: enough work to outweigh handing it to a thread, and few enough new texts
// held until the round is handed on.
const int chunkCards = 2048;

// The characters of one run of changed cards: the document takes the run's text in one edit, and
// one edit stays short beside the steps in which a large document takes its edits.
const int runChars = 1 << 14;

// The card rewritten in a format, with the in-line comments of its lines (from a "$" after a
// line's start) after its first line and its comment lines after it, both in their order;
// empty when the card cannot be written in that format.
QString rewrittenCard(const DCard &card, const QStringRef &cardText, int format)
{
    QString written = card.toText(format);
    if (written.isEmpty())
        return written;
    QStringList inLine;
    QString commentLines;
    for (const QStringRef &line : cardText.split(lineFeed)) {
        if (CardRule::isCommentLine(line)) {
            commentLines += line + lineFeed;
            continue;
        }
        const int dollar = line.indexOf(QLatin1Char('$'));
        if (dollar > 0)
            inLine << line.mid(dollar).toString();
    }
    if (!inLine.isEmpty())
        written.insert(written.indexOf(lineFeed), QLatin1Char(' ') + inLine.join(QLatin1Char(' ')));
    return written + commentLines;
}

// Whether a card of that name keeps its text in every conversion: the solver reads it in small
// field only, or a text of it runs over several fields, which another field width would cut. The
// card is noted when it stands in another layout than the target's: one in that layout already
// lost nothing.
bool keptAsWritten(const QString &name, int layout, int format, ConversionNotes *notes)
{
    const CardDefinition *definition = CardLibrary::cardDefinition(name);
    if (!definition || !(definition->smallFieldOnly || definition->hasTextOverFields))
        return false;
    if (notes && layout != CardFormat::layout(format))
        notes->keep(definition->smallFieldOnly ? ConversionNotes::SmallFieldOnly : ConversionNotes::TextOverFields,
                    name);
    return true;
}

// The reals of a card that its text in a format holds with fewer digits than the card read.
int shortenedValues(const DCard &card, int format)
{
    const int valueFormat = card.valueFormat(format);
    int shortened = 0;
    for (const FieldValue &value : card.values) {
        if (!(value.flags & FieldValue::RealValue))
            continue;
        bool ok = false;
        const double written = DScriptEngine::toReal(value.toFieldText(valueFormat).trimmed(), 0, &ok);
        const bool same = (value.flags & FieldValue::DoublePrecision) ? written == value.doubleValue
                                                                      : float(written) == value.floatValue;
        if (ok && !same)
            ++shortened;
    }
    return shortened;
}

// A card without a value (ENDDATA alone) is its name in every format: writing it again would only
// change the case of its name and drop the blanks after it, so it keeps its text and a forced
// conversion counts it in no target.
bool holdsNoValue(const DCard &card)
{
    return card.values.isEmpty();
}

// The text that replaces a card of a document in a format, empty when the card stays: one in
// the target layout (unless forceAll), one kept as written (keptAsWritten), one that did not
// parse without a problem (it would lose the failed field and every field after it) or cannot be
// written, and one without a value (holdsNoValue). Counts the cards met (all with forceAll, else
// those of another layout), or with CardsChanged the cards replaced by a different text.
QString documentCardText(const QStringRef &cardText, int format, bool forceAll, ConversionOptions::Count count,
                         int *counted, ConversionNotes *notes)
{
    DCard card;
    const QString name = card.parseName(cardText);
    card.splitFields(cardText);
    if (!forceAll && card.fieldFormat() == CardFormat::layout(format))
        return QString();
    if (keptAsWritten(name, card.fieldFormat(), format, notes))
        return QString();
    if (count == ConversionOptions::CardsMet)
        ++*counted;
    if (!card.parse(cardText) || holdsNoValue(card))
        return QString();
    QString written = rewrittenCard(card, cardText, format);
    if (written.isEmpty()) {
        if (notes)
            notes->keep(ConversionNotes::DoesNotFit, name);
        return written;
    }
    const bool changed = written != cardText;
    if (count == ConversionOptions::CardsChanged) {
        if (!changed)
            return QString();
        ++*counted;
    }
    if (notes && changed)
        notes->addShortened(shortenedValues(card, format));
    return written;
}

// The field format a CardFormat writes, as the conversion's messages name it.
QString formatName(int format)
{
    if (CardFormat::isFree(format))
        return QCoreApplication::translate("DUtilities", "free");
    return CardFormat::isLarge(format) ? QCoreApplication::translate("DUtilities", "large") : QCoreApplication::translate("DUtilities", "small");
}

bool isError(const CardProblem &problem)
{
    return problem.kind
        & (CardProblem::FieldsEmpty | CardProblem::FieldNotBlank | CardProblem::FieldNotResolved
           | CardProblem::UnknownError);
}

// True when the line that ends at position end of text (just before it) is exactly line.
bool lineBeforeIs(const QString &text, const QString &line)
{
    if (!text.endsWith(line))
        return false;
    const int start = text.size() - line.size();
    return start == 0 || text.at(start - 1) == lineFeed;
}

// The last characters (up to count) that a pass has written before position: the text after the
// previous edit, that edit's text and the text before it.
QString writtenBefore(const QString &text, int position, const TextReplacement *previous, int count)
{
    const int gapStart = qMax(previous ? previous->end : 0, position - count);
    QString tail = text.mid(gapStart, position - gapStart);
    if (previous && tail.size() < count) {
        tail.prepend(previous->text.right(count - tail.size()));
        const int before = qMax(0, previous->start - (count - tail.size()));
        tail.prepend(text.mid(before, previous->start - before));
    }
    return tail;
}

} // namespace

// The cards of a chunk and what their conversion found, in the text's order.
struct CardConversion::Chunk
{
    // A card's new text, or the comment that goes before a card that stays.
    struct Found
    {
        int start = 0;
        int end = 0;
        QString text;
        bool comment = false;
    };

    void clear()
    {
        cards.clear();
        found.clear();
        notes.clear();
        counted = 0;
        met = 0;
    }

    QVector<CardSplitter::Span> cards;
    std::vector<Found> found;
    ConversionNotes notes;
    int counted = 0;
    int met = 0;
};

CardConversion::CardConversion(const QString &text, ConversionOptions::Form form, int format, bool forceAll,
                               ConversionOptions::Count count, ConversionNotes *notes, const QVector<int> &heldLines)
    : text(text),
      form(form),
      format(format),
      forceAll(forceAll),
      count(count),
      notes(notes),
      tag(form == ConversionOptions::FileCards && count == ConversionOptions::CardsMet ? SettingsTable::tagString()
                                                                                       : QString())
{
    QVector<int> lines = heldLines;
    std::sort(lines.begin(), lines.end());
    int line = 0;
    int lineStart = 0;
    for (const int held : qAsConst(lines)) {
        while (line < held && lineStart >= 0) {
            lineStart = text.indexOf(lineFeed, lineStart);
            lineStart = lineStart < 0 ? -1 : lineStart + 1;
            ++line;
        }
        if (lineStart < 0)
            break;
        heldStarts.append(lineStart);
    }
}

int CardConversion::run(int from, int to, ReplacementSink &sink)
{
    // The cards after the bulk-data start, up to and including the first ENDDATA; INCLUDE
    // statements are no cards here. The walk begins at the bulk start, so that a card or an
    // INCLUDE path that began before the range's start stays whole and is left out.
    const CardSplitter splitter(text, form == ConversionOptions::FileCards ? CardRule::LetterStart : CardRule::NameStart);
    // The tools' string form takes a round of chunks on the pool. The document forms feed a
    // document, which takes their edits slower than one thread finds them, and the plain string
    // form is the conversion as one thread does it: both take one chunk at a time.
    const bool pooled = form == ConversionOptions::FileCards && count == ConversionOptions::CardsChanged;
    const int width = pooled ? PoolJobs::width() : 1;
    const CardLibrary::Handle library = CardLibrary::current();
    std::vector<Chunk> round(static_cast<size_t>(width));
    int start = splitter.nextCardStart(CardSplitter::bulkDataStart(text));
    while (start >= 0) {
        int chunks = 0;
        for (; chunks < width && start >= 0; ++chunks) {
            Chunk &chunk = round[size_t(chunks)];
            chunk.clear();
            while (start >= 0 && chunk.cards.size() < chunkCards) {
                const int end = splitter.cardEnd(start);
                if (end > to) {
                    start = -1;
                    break;
                }
                const QStringRef cardText(&text, start, end - start);
                if (start >= from && !CardRule::isIncludeStatement(cardText))
                    chunk.cards.append({start, end});
                start = CardRule::isEndData(cardText) ? -1 : splitter.nextCardStart(end);
            }
        }
        PoolJobs::run(chunks, [this, &round, library](int k) {
            const CardLibrary::Scope scope(library);
            convert(round[size_t(k)]);
        });
        for (int k = 0; k < chunks; ++k)
            handOn(round[size_t(k)], sink);
    }
    endRun(sink);
    return form == ConversionOptions::DocumentCards || count == ConversionOptions::CardsChanged ? counted : met;
}

void CardConversion::convert(Chunk &chunk) const
{
    for (const CardSplitter::Span &span : qAsConst(chunk.cards)) {
        const QStringRef cardText(&text, span.start, span.end - span.start);
        if (form == ConversionOptions::FileCards) {
            convertFileCard(cardText, chunk);
            continue;
        }
        QString written
            = documentCardText(cardText, format, forceAll, count, &chunk.counted, notes ? &chunk.notes : nullptr);
        if (!written.isEmpty())
            chunk.found.push_back({span.start, span.end, std::move(written), false});
    }
}

void CardConversion::convertFileCard(const QStringRef &cardText, Chunk &chunk) const
{
    const int start = cardText.position();
    const int end = start + cardText.size();
    ++chunk.met;
    DCard card;
    CardProblem problem;
    QString comment;
    bool keep = false;
    if (DCard::isTooLong(cardText)) {
        // Refused before its fields are split; kept as it stands, after its error.
        card.parse(cardText, &problem);
        comment = QStringLiteral("ERROR: ") + problem.errorText();
    } else {
        const QString name = card.parseName(cardText);
        const QVector<FieldSlice> slices = card.splitFields(cardText);
        if (!forceAll && card.fieldFormat() == CardFormat::layout(format)) {
            keep = true;
        } else if (keptAsWritten(name, card.fieldFormat(), format, notes ? &chunk.notes : nullptr)) {
            --chunk.met;
            keep = true;
        } else if (const bool valid = card.validate(cardText, slices, &problem); valid && holdsNoValue(card)) {
            keep = true;
        } else if (valid) {
            QString written = rewrittenCard(card, cardText, format);
            if (!written.isEmpty()) {
                if (written != cardText) {
                    ++chunk.counted;
                    if (notes)
                        chunk.notes.addShortened(shortenedValues(card, format));
                    chunk.found.push_back({start, end, std::move(written), false});
                }
                keep = true;
            } else {
                if (notes)
                    chunk.notes.keep(ConversionNotes::DoesNotFit, name);
                comment = QStringLiteral("WARNING: ")
                    + QCoreApplication::translate("DUtilities", "the card cannot be written in %1 field").arg(formatName(format));
            }
        } else {
            comment = isError(problem) ? QStringLiteral("ERROR: ") + problem.errorText()
                                       : QStringLiteral("WARNING: ") + problem.warningText();
        }
    }
    if (!keep && count == ConversionOptions::CardsMet)
        chunk.found.push_back({start, start, tag + comment + lineFeed, true});
}

void CardConversion::handOn(Chunk &chunk, ReplacementSink &sink)
{
    for (Chunk::Found &found : chunk.found) {
        if (found.comment) {
            // A run after an earlier one finds its comment already there.
            const QString before
                = writtenBefore(text, found.start, hasPrevious ? &previous : nullptr, found.text.size() + 1);
            if (lineBeforeIs(before, found.text))
                continue;
        }
        if (form == ConversionOptions::DocumentCards) {
            join({found.start, found.end, std::move(found.text)}, sink);
            continue;
        }
        previous = {found.start, found.end, std::move(found.text)};
        hasPrevious = true;
        sink.add(previous);
    }
    counted += chunk.counted;
    met += chunk.met;
    if (notes)
        notes->add(chunk.notes);
}

void CardConversion::join(TextReplacement card, ReplacementSink &sink)
{
    if (QStringRef(&text, card.start, card.end - card.start) == card.text) {
        endRun(sink);
        return;
    }
    const bool held = isHeld(card.start, card.end);
    if (hasJoined && !joinedHeld && !held && joined.end == card.start && joined.text.size() < runChars) {
        joined.end = card.end;
        joined.text += card.text;
        return;
    }
    endRun(sink);
    joined = std::move(card);
    hasJoined = true;
    joinedHeld = held;
}

void CardConversion::endRun(ReplacementSink &sink)
{
    if (!hasJoined)
        return;
    hasJoined = false;
    sink.add(std::move(joined));
}

bool CardConversion::isHeld(int cardStart, int cardEnd) const
{
    const auto line = std::lower_bound(heldStarts.cbegin(), heldStarts.cend(), cardStart);
    return line != heldStarts.cend() && *line < cardEnd;
}
