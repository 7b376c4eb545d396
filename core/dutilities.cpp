#include "core/dutilities.h"

#include "core/cardlibrary.h"
#include "core/cardrule.h"
#include "core/cardsplitter.h"
#include "core/dcard.h"
#include "core/ddocument.h"
#include "core/settingstable.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

namespace {

const QChar tab = QLatin1Char('\t');
const QChar lineFeed = QLatin1Char('\n');
const QChar quote = QLatin1Char('"');
const QChar comma = QLatin1Char(',');

// Blanks that take a tab at a visual column to the next tab stop.
int tabWidth(int column, int tabStop)
{
    return tabStop - column % tabStop;
}

// The visual width of a text that starts at column 0.
int visualWidth(const QString &text, int tabStop)
{
    int column = 0;
    for (const QChar c : text)
        column += c == tab ? tabWidth(column, tabStop) : 1;
    return column;
}

// The CSV record state machine: states 0 unquoted field, 1 after a separator, 2 quote opened,
// 3 inside quotes, 4 quote inside quotes; -1 ends the record, -2 ends it inside quotes.
class CsvRecordReader
{
public:
    enum Input { Comma, Quote, LineFeed, Other, End };

    explicit CsvRecordReader(QStringList &fields) : fields(fields) { fields.clear(); }

    // Feeds one input; false once the record has ended.
    bool feed(Input input, QChar c = QChar())
    {
        static const int transitions[5][5] = {
            {1, 2, -1, 0, -1}, {1, 2, -1, 0, -1}, {3, 4, 3, 3, -2}, {3, 4, 3, 3, -2}, {1, 3, -1, 0, -1},
        };
        state = transitions[state][input];
        switch (state) {
        case 0:
        case 3:
            field.append(c);
            break;
        case 1:
        case -1:
            fields.append(field);
            field.clear();
            break;
        case -2:
            field.clear();
            break;
        default:
            break;
        }
        return state >= 0;
    }

    static Input classify(QChar c)
    {
        if (c == comma)
            return Comma;
        if (c == quote)
            return Quote;
        if (c == lineFeed)
            return LineFeed;
        return Other;
    }

    bool endedInsideQuotes() const { return state == -2; }

    // Ends the record at the end of the input; a field still inside quotes is kept.
    void finishKeepingOpenField()
    {
        if (state == 2 || state == 3)
            fields.append(field);
        else
            feed(End);
    }

private:
    QStringList &fields;
    QString field;
    int state = 0;
};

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
// field only. Its name goes to kept.
bool keptAsWritten(const QString &name, QStringList *kept)
{
    const CardDefinition *definition = CardLibrary::cardDefinition(name);
    if (!definition || !definition->smallFieldOnly)
        return false;
    if (kept)
        kept->append(name);
    return true;
}

// The text that replaces a card of a document in a format, empty when the card stays: one in
// the target layout (unless forceAll), one that the solver reads in small field only, and one
// that did not parse without a problem (it would lose the failed field and every field after it)
// or cannot be written. Counts the cards met (all with forceAll, else those of another layout),
// or with CardsChanged the cards replaced by a different text.
QString documentCardText(const QStringRef &cardText, int format, bool forceAll, DUtilities::ConversionCount count,
                         int *counted, QStringList *kept)
{
    DCard card;
    const QString name = card.parseName(cardText);
    card.splitFields(cardText);
    if (!forceAll && card.fieldFormat() == CardFormat::layout(format))
        return QString();
    if (keptAsWritten(name, kept))
        return QString();
    if (count == DUtilities::CardsMet)
        ++*counted;
    QString written = card.parse(cardText) ? rewrittenCard(card, cardText, format) : QString();
    if (count == DUtilities::CardsChanged) {
        if (written == cardText)
            return QString();
        if (!written.isEmpty())
            ++*counted;
    }
    return written;
}

// The field format a CardFormat writes, as the conversion's messages name it.
QString formatName(int format)
{
    if (CardFormat::isFree(format))
        return DUtilities::tr("free");
    return CardFormat::isLarge(format) ? DUtilities::tr("large") : DUtilities::tr("small");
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

// "*.f06*" gives "F06* files (*.f06*)"; a pattern whose first "." is its first character, or
// which has none, gives an empty string.
QString patternEntry(const QString &pattern)
{
    const int dot = pattern.indexOf(QLatin1Char('.'));
    if (dot < 1)
        return QString();
    return DUtilities::tr("%1 files (%2)").arg(pattern.mid(dot + 1).toUpper(), pattern);
}

} // namespace

DUtilities::DUtilities(QObject *parent) : QObject(parent) { }

int DUtilities::validTabStop(int tabStop)
{
    return tabStop < 1 ? 8 : tabStop;
}

int DUtilities::settingsTabStop()
{
    return validTabStop(SettingsTable::tabStop());
}

QString DUtilities::expandTabs(const QString &line, int tabStop)
{
    if (!line.contains(tab))
        return line;
    tabStop = validTabStop(tabStop);
    QString expanded;
    expanded.reserve(line.size() + tabStop);
    for (const QChar c : line) {
        if (c == tab)
            expanded.append(QString(tabWidth(expanded.size(), tabStop), QLatin1Char(' ')));
        else
            expanded.append(c);
    }
    return expanded;
}

int DUtilities::visualColumn(const QTextCursor &cursor, int tabStop)
{
    const int inBlock = cursor.positionInBlock();
    const QString before = cursor.block().text().left(inBlock);
    if (!before.contains(tab))
        return inBlock;
    return visualWidth(before, validTabStop(tabStop));
}

int DUtilities::visualColumn(const QTextBlock &block, int tabStop)
{
    return visualWidth(block.text(), validTabStop(tabStop)) + 1;
}

int DUtilities::positionForColumn(const QTextBlock &block, int column, int tabStop)
{
    const QString text = block.text();
    const int n = text.size();
    if (n == 0)
        return 0;
    if (!text.contains(tab))
        return qMin(column, n);
    tabStop = validTabStop(tabStop);
    int extra = 0; // columns added by the tabs passed so far
    for (int i = 0; i < n; ++i) {
        if (text.at(i) != tab)
            continue;
        const int start = i + extra;
        const int width = tabWidth(start, tabStop);
        if (start + width <= column) {
            extra += width - 1;
            continue;
        }
        if (column < start)
            return column - extra;
        return 2 * (column - start) < width ? i : i + 1;
    }
    return qMin(column - extra, n);
}

int DUtilities::trimTrailing(QString &text, bool checkOnly)
{
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"), QRegularExpression::MultilineOption);
    if (checkOnly)
        return trailing.match(text).hasMatch() ? 1 : 0;
    const int before = text.size();
    text.remove(trailing);
    return before - text.size();
}

int DUtilities::trimTrailingWithCursor(QTextDocument *document, int start, const QTextCursor *end, bool checkOnly)
{
    const QRegularExpression trailing(QStringLiteral("[ \\t]+$"));
    int removed = 0;
    QTextCursor found = document->find(trailing, start);
    while (!found.isNull() && (!end || found.selectionEnd() <= end->position())) {
        if (checkOnly)
            return 1;
        removed += found.selectionEnd() - found.selectionStart();
        found.removeSelectedText();
        found = document->find(trailing, found.position());
    }
    return removed;
}

int DUtilities::trimTrailing(QTextDocument *document, bool checkOnly)
{
    if (!document)
        return 0;
    return trimTrailingWithCursor(document, 0, nullptr, checkOnly);
}

int DUtilities::trimTrailing(const QTextCursor &selection, bool checkOnly)
{
    QTextDocument *document = selection.document();
    if (!qobject_cast<DDocument *>(document))
        return 0;
    QTextCursor end(document);
    end.setPosition(selection.selectionEnd());
    return trimTrailingWithCursor(document, selection.selectionStart(), &end, checkOnly);
}

bool DUtilities::ensureNewline(QString &text, bool checkOnly)
{
    if (text.endsWith(lineFeed))
        return false;
    if (!checkOnly)
        text.append(lineFeed);
    return true;
}

bool DUtilities::ensureNewline(QTextDocument *document, bool checkOnly)
{
    if (!document || document->lastBlock().text().isEmpty())
        return false;
    if (!checkOnly) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
    }
    return true;
}

int DUtilities::expandTabs(QString &text, bool checkOnly)
{
    if (!text.contains(tab))
        return 0;
    if (checkOnly)
        return 1;
    const int tabStop = settingsTabStop();
    QString expanded;
    expanded.reserve(text.size() + text.size() / 8);
    int lineStart = 0;
    int count = 0;
    for (const QChar c : qAsConst(text)) {
        if (c == tab) {
            expanded.append(QString(tabWidth(expanded.size() - lineStart, tabStop), QLatin1Char(' ')));
            ++count;
        } else {
            expanded.append(c);
            if (c == lineFeed)
                lineStart = expanded.size();
        }
    }
    text = expanded;
    return count;
}

int DUtilities::expandTabsWithCursor(QTextDocument *document, int start, const QTextCursor *end, bool checkOnly)
{
    const int tabStop = settingsTabStop();
    int count = 0;
    QTextCursor found = document->find(QString(tab), start);
    while (!found.isNull() && (!end || found.selectionEnd() <= end->position())) {
        if (checkOnly)
            return 1;
        // The visual column: a selection may leave earlier tabs of the line unexpanded.
        const QString before = found.block().text().left(found.selectionStart() - found.block().position());
        const int column = visualWidth(before, tabStop);
        found.insertText(QString(tabWidth(column, tabStop), QLatin1Char(' ')));
        ++count;
        found = document->find(QString(tab), found.position());
    }
    return count;
}

int DUtilities::expandTabs(QTextDocument *document, bool checkOnly)
{
    if (!document)
        return 0;
    return expandTabsWithCursor(document, 0, nullptr, checkOnly);
}

int DUtilities::expandTabs(const QTextCursor &selection, bool checkOnly)
{
    QTextDocument *document = selection.document();
    if (!qobject_cast<DDocument *>(document))
        return 0;
    QTextCursor end(document);
    end.setPosition(selection.selectionEnd());
    return expandTabsWithCursor(document, selection.selectionStart(), &end, checkOnly);
}

int DUtilities::convertCards(QString &text, int format, bool forceAll, bool checkOnly)
{
    return convertCards(text, format, forceAll, checkOnly, CardsMet);
}

int DUtilities::convertCards(QString &text, int format, bool forceAll, bool checkOnly, ConversionCount count,
                             QStringList *kept)
{
    // The cards after the bulk-data start, up to and including the first ENDDATA; INCLUDE
    // statements are no cards here.
    QVector<CardSplitter::Span> cards
        = CardSplitter(text, CardRule::LetterStart).cards(CardSplitter::bulkDataStart(text), text.size(), true);
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                               [&text](const CardSplitter::Span &span) {
                                   return CardRule::isIncludeStatement(
                                       QStringRef(&text, span.start, span.end - span.start));
                               }),
                cards.end());
    if (cards.isEmpty())
        return 0;
    if (checkOnly)
        return 1;

    const int layout = CardFormat::layout(format);
    const QString tag = SettingsTable::tagString();
    QString converted;
    converted.reserve(text.size() + text.size() / 2);
    int copied = 0; // the text before this position is in converted
    DCard card;
    CardProblem problem;
    int changed = 0;
    int left = 0; // cards kept as written, read in small field only
    for (const CardSplitter::Span &span : qAsConst(cards)) {
        const QStringRef cardText(&text, span.start, span.end - span.start);
        converted.append(QStringRef(&text, copied, span.start - copied));
        copied = span.end;
        card = DCard();
        QString comment;
        if (DCard::isTooLong(cardText)) {
            // Refused before its fields are split; kept as it stands, after its error.
            card.parse(cardText, &problem);
            comment = QStringLiteral("ERROR: ") + problem.errorText();
        } else {
            const QString name = card.parseName(cardText);
            const QVector<FieldSlice> slices = card.splitFields(cardText);
            if (!forceAll && card.fieldFormat() == layout) {
                converted.append(cardText);
                continue;
            }
            if (keptAsWritten(name, kept)) {
                ++left;
                converted.append(cardText);
                continue;
            }
            if (card.validate(cardText, slices, &problem)) {
                const QString written = rewrittenCard(card, cardText, format);
                if (!written.isEmpty()) {
                    if (written != cardText)
                        ++changed;
                    converted.append(written);
                    continue;
                }
                comment = QStringLiteral("WARNING: ")
                    + tr("the card cannot be written in %1 field").arg(formatName(format));
            } else {
                comment = isError(problem) ? QStringLiteral("ERROR: ") + problem.errorText()
                                           : QStringLiteral("WARNING: ") + problem.warningText();
            }
        }
        if (count == CardsChanged) {
            converted.append(cardText);
            continue;
        }
        comment = tag + comment + lineFeed;
        // A run after an earlier one finds its comment already there.
        if (!lineBeforeIs(converted, comment))
            converted.append(comment);
        converted.append(cardText);
    }
    converted.append(QStringRef(&text, copied, text.size() - copied));
    text = converted;
    return count == CardsChanged ? changed : cards.size() - left;
}

int DUtilities::convertCardsWithCursor(DDocument *document, int start, const QTextCursor *end, int format,
                                       bool forceAll, ConversionCount count, QStringList *kept)
{
    const QString text = document->text();
    start = qMax(start, CardSplitter::bulkDataStart(text));
    // The plain text differs from the document where it holds no-break spaces and line
    // separators; without them the cards are read from the plain text.
    const QString raw = document->toRawText();
    if (raw.contains(QChar(0x00A0)) || raw.contains(QChar(QChar::LineSeparator)))
        return convertCardsCardByCard(document, start, end, format, forceAll, count, kept);

    // The first card as the document finds it (a line of an INCLUDE path that began above is
    // none), the others by the splitter; each replaced card is noted, and the notes are applied
    // from the last to the first, a run of directly adjacent cards as one edit.
    const QTextCursor first = document->nextCard(start);
    if (first.isNull())
        return 0;
    const int stop = end ? end->position() : text.size();
    const CardSplitter splitter(text, CardRule::NameStart);
    struct Replacement
    {
        int start;
        int end;
        QString text;
    };
    QVector<Replacement> replacements;
    int counted = 0;
    for (int position = first.selectionStart(); position >= 0;) {
        const int cardEnd = splitter.cardEnd(position);
        if (cardEnd > stop)
            break;
        const QStringRef cardRef(&text, position, cardEnd - position);
        if (!CardRule::isIncludeStatement(cardRef)) {
            QString written = documentCardText(cardRef, format, forceAll, count, &counted, kept);
            if (!written.isEmpty()) {
                if (!replacements.isEmpty() && replacements.last().end == position) {
                    replacements.last().end = cardEnd;
                    replacements.last().text += written;
                } else {
                    replacements.append({position, cardEnd, std::move(written)});
                }
            }
            if (CardRule::isEndData(cardRef))
                break;
        }
        position = splitter.nextCardStart(cardEnd);
    }
    for (int i = replacements.size() - 1; i >= 0; --i) {
        const Replacement &replacement = replacements.at(i);
        QTextCursor cursor(document);
        cursor.setPosition(replacement.start);
        cursor.setPosition(replacement.end, QTextCursor::KeepAnchor);
        cursor.insertText(replacement.text);
    }
    return counted;
}

int DUtilities::convertCardsCardByCard(DDocument *document, int start, const QTextCursor *end, int format,
                                       bool forceAll, ConversionCount count, QStringList *kept)
{
    // The cards are found in one walk before any edit, so that it reads each line once; the
    // replacements go in from the last to the first, each with its own cursor.
    struct Replacement
    {
        DDocument::Span span;
        QString text;
    };
    QVector<Replacement> replacements;
    int counted = 0;
    for (DDocument::Span span = document->nextCardSpan(start); span.isValid() && (!end || span.end <= end->position());
         span = document->nextCardSpan(span.end)) {
        const QString cardText = document->spanText(span);
        const QStringRef cardRef(&cardText);
        if (CardRule::isIncludeStatement(cardRef))
            continue;
        QString written = documentCardText(cardRef, format, forceAll, count, &counted, kept);
        if (!written.isEmpty())
            replacements.append({span, std::move(written)});
        // Nothing after the first ENDDATA is bulk data.
        if (CardRule::isEndData(cardRef))
            break;
    }
    for (int i = replacements.size() - 1; i >= 0; --i)
        document->cursorFor(replacements.at(i).span).insertText(replacements.at(i).text);
    return counted;
}

int DUtilities::convertCards(DDocument *document, int format, bool forceAll)
{
    return convertCards(document, format, forceAll, CardsMet);
}

int DUtilities::convertCards(const QTextCursor &selection, int format, bool forceAll)
{
    return convertCards(selection, format, forceAll, CardsMet);
}

int DUtilities::convertCards(DDocument *document, int format, bool forceAll, ConversionCount count, QStringList *kept)
{
    if (!document)
        return 0;
    return convertCardsWithCursor(document, 0, nullptr, format, forceAll, count, kept);
}

int DUtilities::convertCards(const QTextCursor &selection, int format, bool forceAll, ConversionCount count,
                             QStringList *kept)
{
    DDocument *document = qobject_cast<DDocument *>(selection.document());
    if (!document)
        return 0;
    QTextCursor end(document);
    end.setPosition(selection.selectionEnd());
    return convertCardsWithCursor(document, selection.selectionStart(), &end, format, forceAll, count, kept);
}

QString DUtilities::openFileFilters()
{
    const QStringList model = SettingsTable::fileFilterModel();
    const QStringList result = SettingsTable::fileFilterResult();
    const QString blank = QStringLiteral(" ");
    QStringList entries {tr("All files (*)")};
    if (!model.isEmpty() && !result.isEmpty())
        entries << tr("Nastran files (%1)").arg(model.join(blank) + blank + result.join(blank));
    if (!model.isEmpty())
        entries << tr("Model files (%1)").arg(model.join(blank));
    if (!result.isEmpty())
        entries << tr("Result files (%1)").arg(result.join(blank));
    for (const QString &pattern : model + result) {
        const QString entry = patternEntry(pattern);
        if (!entry.isEmpty())
            entries << entry;
    }
    entries << tr("Text files (*.txt)");
    return entries.join(QStringLiteral(";;"));
}

QStringList DUtilities::fileFilters()
{
    return SettingsTable::fileFilterModel() + SettingsTable::fileFilterResult();
}

QStringList DUtilities::splitFilter()
{
    static const QRegularExpression wildcardTail(QStringLiteral("(\\.[^\\*\\?\\.]*)([\\*\\?\\.].*)"));
    QStringList patterns = fileFilters();
    for (QString &pattern : patterns)
        pattern.replace(wildcardTail, QStringLiteral("\\1"));
    return patterns;
}

QString DUtilities::saveFileFilters()
{
    QStringList entries {tr("All files (*)")};
    for (const QString &pattern : splitFilter()) {
        const QString entry = patternEntry(pattern);
        if (!entry.isEmpty())
            entries << entry;
    }
    entries << tr("Text files (*.txt)");
    return entries.join(QStringLiteral(";;"));
}

QString DUtilities::selectedSaveFilter(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return tr("All files (*)");
    if (suffix == QLatin1String("txt"))
        return tr("Text files (*.txt)");
    if (splitFilter().contains(QStringLiteral("*.") + suffix))
        return tr("%1 files (*.%2)").arg(suffix.toUpper(), suffix);
    return tr("All files (*)");
}

bool DUtilities::readCsvRecord(QTextStream &stream, QStringList &fields)
{
    CsvRecordReader reader(fields);
    if (stream.atEnd())
        return false;
    QChar c;
    for (;;) {
        if (stream.atEnd()) {
            reader.feed(CsvRecordReader::End);
            break;
        }
        stream >> c;
        if (!reader.feed(CsvRecordReader::classify(c), c))
            break;
    }
    return !reader.endedInsideQuotes();
}

QStringList DUtilities::fromCsvLine(const QString &line)
{
    // A line feed is an ordinary character here. A final field is kept even when empty, as the
    // record reader does, and a line that ends inside quotes keeps its unfinished last field.
    QStringList fields;
    CsvRecordReader reader(fields);
    for (const QChar c : line)
        reader.feed(c == lineFeed ? CsvRecordReader::Other : CsvRecordReader::classify(c), c);
    reader.finishKeepingOpenField();
    return fields;
}

QString DUtilities::toCsvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (QString field : fields)
        quoted << quote + field.replace(quote, QStringLiteral("\"\"")) + quote;
    return quoted.join(comma);
}
