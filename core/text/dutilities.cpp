/*
 * Works out tab-aware columns, strips trailing blanks, expands tabs, converts cards, builds
 * file-dialog filters and reads and writes CSV records. The text changes share one shape: a range
 * operation reads a text that stays fixed and hands its edits to a ReplacementSink, and small
 * templates choose what becomes of them. For a string they build a new text that replaces the old
 * one, for a document they go into the document, and for a check run as a pass the first edit
 * stops it by an exception. Cursors are turned into plain character offsets before a pass starts,
 * because a DDocument's pass may run on another thread while the document changes. Tab stops for
 * rewriting and the filter patterns come from SettingsTable.
 */
#include "core/text/dutilities.h"

#include "core/card/cardconversion.h"
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/card/replacementsink.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/documentreplacements.h"
#include "core/text/documentrewrite.h"
#include "core/text/replacedtext.h"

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
    // From 1 to tabStop, never 0: with a stop of 8, column 5 gives 3 and column 8 gives a full 8.
    // The tab stop must already be valid, as it is the divisor.
    return tabStop - column % tabStop;
}

// The visual width of a text that starts at column 0.
int visualWidth(const QString &text, int tabStop)
{
    int column = 0;
    // The width of a tab depends on the column reached, so the characters are taken in order:
    // "ab", a tab and "c" at a stop of 8 give 2, then 8, then 9.
    for (const QChar c : text)
        column += c == tab ? tabWidth(column, tabStop) : 1;
    return column;
}

// The CSV record state machine: states 0 unquoted field, 1 after a separator, 2 quote opened,
// 3 inside quotes, 4 quote inside quotes; -1 ends the record, -2 ends it inside quotes.
class CsvRecordReader
{
public:
    // The order is that of the columns in the transitions table; a change here needs the same
    // change there.
    enum Input { Comma, Quote, LineFeed, Other, End };

    // The caller's list is emptied here and filled through the reference, so it must outlive the
    // reader.
    explicit CsvRecordReader(QStringList &fields) : fields(fields) { fields.clear(); }

    // Feeds one input; false once the record has ended.
    bool feed(Input input, QChar c = QChar())
    {
        // A row is the present state, a column the input. For "a""b" in quotes the states run 2,
        // 3, 4, 3, 3, 4: the second of the doubled quotes leads from 4 back to 3. A quote in the
        // middle of an unquoted field opens quotes too, so ab"c" reads as abc.
        static const int transitions[5][5] = {
            {1, 2, -1, 0, -1}, {1, 2, -1, 0, -1}, {3, 4, 3, 3, -2}, {3, 4, 3, 3, -2}, {1, 3, -1, 0, -1},
        };
        // After a negative state nothing more may be fed, since the state is the row index.
        state = transitions[state][input];
        switch (state) {
        case 0:
        case 3:
            // Opening and closing quotes lead to states 2 and 4 and are not stored. The second of
            // two quotes enters state 3 and is stored as one quote, and commas and line feeds
            // inside quotes are stored as text.
            field.append(c);
            break;
        case 1:
        case -1:
            // Both a separator and the record's end close a field, even an empty one, so an empty
            // record has one empty field and "a," has two fields.
            fields.append(field);
            field.clear();
            break;
        case -2:
            // The unfinished field is dropped; the fields closed before it stay in the list.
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
        // End would lead from these two states to -2 and drop the field, so it is added directly.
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

// "*.f06*" gives "F06* files (*.f06*)"; a pattern whose first "." is its first character, or
// which has none, gives an empty string.
QString patternEntry(const QString &pattern)
{
    const int dot = pattern.indexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0).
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
    // Text without tabs is the same at every tab stop.
    if (!line.contains(tab))
        return line;
    tabStop = validTabStop(tabStop);
    QString expanded;
    expanded.reserve(line.size() + tabStop);
    for (const QChar c : line) {
        // Up to here each tab has become blanks, so the length of the result is also the visual
        // column: "a" and a tab at a stop of 4 add 3 blanks.
        if (c == tab)
            expanded.append(QString(tabWidth(expanded.size(), tabStop), QLatin1Char(' ')));
        else
            expanded.append(c);
    }
    return expanded;
}

// Counted from 0, over the text between the start of the block and the cursor.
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

// The inverse of visualColumn: finds the character position nearest to a visual column, and the
// line's end for a column beyond it.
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
        // The visual column where this tab begins: its index plus what earlier tabs added beyond
        // their one character each.
        const int start = i + extra;
        const int width = tabWidth(start, tabStop);
        // The tab ends at or before the wanted column, so it is passed. It already counts as one
        // character in i, hence width - 1.
        if (start + width <= column) {
            extra += width - 1;
            continue;
        }
        // The column falls in the plain characters before this tab, where columns and positions
        // differ by extra alone.
        if (column < start)
            return column - extra;
        // Inside a tab the nearer edge wins, and the middle goes to the far side. For "a", a tab
        // and "b" at a stop of 8 the tab covers columns 1 to 7: column 3 gives position 1 (4 < 7),
        // column 5 gives position 2 (8 is not below 7).
        return 2 * (column - start) < width ? i : i + 1;
    }
    return qMin(column - extra, n);
}

namespace {

// The lines of a document as its blocks hold them, joined by line feeds.
QString documentLines(const QTextDocument *document)
{
    if (const auto *cards = qobject_cast<const DDocument *>(document))
        return cards->linesText();
    QString lines = document->toRawText();
    // Separators are exchanged one for one, so an offset in this text is also a position in the
    // document; the edits rely on that.
    for (QChar &c : lines) {
        const ushort u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1)
            c = lineFeed;
    }
    return lines;
}

// Stops a pass at its first edit: whether it would change anything.
class FirstEdit : public ReplacementSink
{
public:
    // Carries nothing; its arrival alone says that there is an edit.
    struct Found
    {
    };
    // Throwing leaves the pass at once, so a check need not read the rest of a large text.
    void add(TextReplacement) override { throw Found(); }
};

// Gives 1 or 0, not a count, because the pass is cut off at its first edit. The sink stores
// nothing, so the text stays as it was.
template<typename Pass> int checked(Pass pass)
{
    FirstEdit first;
    try {
        pass(first);
    } catch (const FirstEdit::Found &) {
        return 1;
    }
    return 0;
}

} // namespace

// The size is widened before it is multiplied: 1,000,000,000 characters give 3,000,000,000, which
// an int cannot hold.
qint64 DUtilities::cardsReserve(const QString &text)
{
    // Small field to large more than doubles the characters of most cards.
    return qint64(text.size()) * 3;
}

namespace {

// Runs a pass over a text and sets the text to the pass's result.
template<typename Pass> int rewritten(QString &text, Pass pass, qint64 reserve = 0)
{
    ReplacedText rewrite(text, nullptr, reserve);
    const int count = pass(rewrite);
    // The text is replaced only after the pass has returned, as passes read this same string by
    // reference while they work. Without edits it is left untouched.
    if (rewrite.edits() > 0)
        text = rewrite.finish();
    return count;
}

// Runs a pass over a document's lines and puts its edits into the document as one undo step; over
// a DDocument the pass runs on a thread of its own while the edits go in.
template<typename Pass> int documentPass(QTextDocument *document, Pass pass)
{
    if (auto *cards = qobject_cast<DDocument *>(document)) {
        int count = 0;
        // No pause is given, so the edits go in at once as one undo step. The text returned is
        // what the document keeps as its own.
        DocumentRewrite::run(cards, [&count, &pass](const QString &text, ReplacementSink &sink) {
            ReplacedText rewrite(text, &sink);
            count = pass(text, rewrite);
            return rewrite.finish();
        });
        return count;
    }
    // A copy taken before the first edit: the pass goes on reading the old text, at old offsets,
    // while the document changes.
    const QString text = documentLines(document);
    DocumentReplacements edits(document);
    ReplacedText rewrite(text, &edits);
    const int count = pass(text, rewrite);
    // The rewrite passes its edits on to the sink below it, so it is finished first and the sink
    // after it.
    rewrite.finish();
    edits.finish();
    return count;
}

// Where a range ends, the cursor read before the pass (which may run on another thread while
// the document changes): -1 for the text's end.
int rangeEnd(const QTextCursor *cursor)
{
    return cursor ? cursor->position() : -1;
}

int endIn(int end, const QString &text)
{
    // The end is settled only here, where the pass has its text and so its length.
    return end < 0 ? text.size() : end;
}

// A range pass (text, from, to, sink) over a document from start to end (the document's end when
// null): counted only with checkOnly, else applied to the document.
template<typename RangePass>
int documentRangePass(QTextDocument *document, int start, const QTextCursor *end, bool checkOnly, RangePass range)
{
    // The end is captured as a number, not as a cursor, which would move with the edits.
    const auto pass = [start, to = rangeEnd(end), range](const QString &text, ReplacementSink &sink) {
        return range(text, start, endIn(to, text), sink);
    };
    // A check runs on the calling thread and hands nothing to the document.
    if (checkOnly) {
        const QString text = documentLines(document);
        return checked([&](ReplacementSink &sink) { return pass(text, sink); });
    }
    return documentPass(document, pass);
}

// One of the range operations over a whole document, or over a selection of a DDocument.
using RangeOperation = int (*)(const QString &text, int from, int to, ReplacementSink &sink);

int wholeDocumentPass(QTextDocument *document, bool checkOnly, RangeOperation range)
{
    return document ? documentRangePass(document, 0, nullptr, checkOnly, range) : 0;
}

int selectionPass(const QTextCursor &selection, bool checkOnly, RangeOperation range)
{
    QTextDocument *document = selection.document();
    // Covers a null cursor too, whose document is null, as well as documents of another class.
    if (!qobject_cast<DDocument *>(document))
        return 0;
    // The range functions take the end as a cursor. selectionEnd() is the later position even when
    // the selection was made backwards.
    QTextCursor end(document);
    end.setPosition(selection.selectionEnd());
    return documentRangePass(document, selection.selectionStart(), &end, checkOnly, range);
}

} // namespace

int DUtilities::trimTrailing(const QString &text, int from, int to, ReplacementSink &sink)
{
    int removed = 0;
    const QChar *data = text.constData();
    // Starts at the beginning of the line that holds from. With from at 0 the search position
    // would be -1, which Qt takes as the last character, hence the separate case.
    for (int lineStart = from > 0 ? text.lastIndexOf(lineFeed, from - 1) + 1 : 0;
         lineStart <= to && lineStart <= text.size();) {
        int lineEnd = text.indexOf(lineFeed, lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        int run = lineEnd;
        // Stopping at the line's start lets a line of blanks alone become empty without touching
        // the line feed before it.
        while (run > lineStart && (data[run - 1] == QLatin1Char(' ') || data[run - 1] == tab))
            --run;
        // Blanks before the range stay: for "ab" and three blanks with from at 4, run moves from 2
        // to 4 and one character is removed.
        run = qMax(run, from);
        if (run < lineEnd) {
            // A run that ends beyond the range ends the pass.
            if (lineEnd > to)
                break;
            sink.add({run, lineEnd, QString()});
            removed += lineEnd - run;
        }
        // Steps over the line feed; after the last line this is one beyond the text's size, which
        // ends the loop.
        lineStart = lineEnd + 1;
    }
    return removed;
}

int DUtilities::trimTrailing(QString &text, bool checkOnly)
{
    const auto pass = [&text](ReplacementSink &sink) { return trimTrailing(text, 0, text.size(), sink); };
    return checkOnly ? checked(pass) : rewritten(text, pass);
}

int DUtilities::trimTrailing(QTextDocument *document, bool checkOnly)
{
    // The name is overloaded; the RangeOperation parameter selects the form that takes a text, a
    // range and a sink.
    return wholeDocumentPass(document, checkOnly, &DUtilities::trimTrailing);
}

int DUtilities::trimTrailing(const QTextCursor &selection, bool checkOnly)
{
    return selectionPass(selection, checkOnly, &DUtilities::trimTrailing);
}

bool DUtilities::ensureNewline(QString &text, bool checkOnly)
{
    // An empty string does not end in a line feed, so it gets one; the document form leaves an
    // empty document alone.
    if (text.endsWith(lineFeed))
        return false;
    if (!checkOnly)
        text.append(lineFeed);
    return true;
}

bool DUtilities::ensureNewline(QTextDocument *document, bool checkOnly)
{
    // In a document a final line break shows as an empty last block.
    if (!document || document->lastBlock().text().isEmpty())
        return false;
    if (!checkOnly) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
    }
    return true;
}

int DUtilities::expandTabs(const QString &text, int from, int to, ReplacementSink &sink)
{
    const int tabStop = settingsTabStop();
    const QChar *data = text.constData();
    int count = 0;
    // Each round handles one line, starting from its first tab in range.
    for (int position = text.indexOf(tab, from); position >= 0 && position < to;) {
        // The tabs of one line in range make one edit; the columns count the tabs before the
        // range's start at their width.
        const int lineStart = position > 0 ? text.lastIndexOf(lineFeed, position - 1) + 1 : 0;
        int lineEnd = text.indexOf(lineFeed, position);
        if (lineEnd < 0)
            lineEnd = text.size();
        // Measured from the true start of the line, even when the range begins in its middle;
        // otherwise the tabs would stop at the wrong columns.
        int column = visualWidth(text.mid(lineStart, position - lineStart), tabStop);
        QString expanded;
        int last = position;
        for (int i = position; i < lineEnd && i < to; ++i) {
            if (data[i] == tab) {
                const int width = tabWidth(column, tabStop);
                expanded.append(QString(width, QLatin1Char(' ')));
                column += width;
                // The end of the last tab met, where the edit will end.
                last = i + 1;
                ++count;
            } else {
                expanded.append(data[i]);
                ++column;
            }
        }
        // Takes off the plain characters copied after the last tab, so that the edit does not
        // cover them. For "a", tab, "b", tab, "cd" at a stop of 4 the edit replaces characters 1
        // to 3 by three blanks, "b" and three blanks; "cd" is cut off again.
        expanded.truncate(expanded.size() - (qMin(lineEnd, to) - last));
        sink.add({position, last, expanded});
        position = lineEnd < to ? text.indexOf(tab, lineEnd) : -1;
    }
    return count;
}

int DUtilities::expandTabs(QString &text, bool checkOnly)
{
    if (!text.contains(tab))
        return 0;
    // A tab always makes an edit, so finding one answers the check without a pass.
    if (checkOnly)
        return 1;
    // Reserves an eighth more than the text: 8,000 characters give 9,000.
    return rewritten(
        text, [&text](ReplacementSink &sink) { return expandTabs(text, 0, text.size(), sink); },
        text.size() + text.size() / 8);
}

int DUtilities::expandTabs(QTextDocument *document, bool checkOnly)
{
    return wholeDocumentPass(document, checkOnly, &DUtilities::expandTabs);
}

int DUtilities::expandTabs(const QTextCursor &selection, bool checkOnly)
{
    return selectionPass(selection, checkOnly, &DUtilities::expandTabs);
}

int DUtilities::convertCards(QString &text, int format, bool forceAll, bool checkOnly)
{
    return convertCards(text, format, forceAll, checkOnly, ConversionOptions::CardsMet);
}

int DUtilities::convertCards(QString &text, int format, bool forceAll, bool checkOnly, ConversionOptions::Count count,
                             ConversionNotes *notes)
{
    // A check looks only for a card that is not an INCLUDE statement; format, forceAll, count and
    // notes play no part in it.
    if (checkOnly) {
        // Any card at all, whatever its layout.
        const CardSplitter splitter(text, CardRule::LetterStart);
        for (int start = splitter.nextCardStart(CardSplitter::bulkDataStart(text)); start >= 0;) {
            const int end = splitter.cardEnd(start);
            if (!CardRule::isIncludeStatement(QStringRef(&text, start, end - start)))
                return 1;
            start = splitter.nextCardStart(end);
        }
        return 0;
    }
    return rewritten(
        text,
        [&](ReplacementSink &sink) {
            // The string form converts as FileCards, the document forms as DocumentCards; that
            // choice decides how the forms treat cards that cannot be converted.
            return convertCards(text, 0, text.size(), ConversionOptions::FileCards, format, forceAll, count, notes,
                                sink);
        },
        cardsReserve(text));
}

int DUtilities::convertCards(const QString &text, int from, int to, ConversionOptions::Form form, int format,
                             bool forceAll, ConversionOptions::Count count, ConversionNotes *notes,
                             ReplacementSink &sink, const QVector<int> &heldLines)
{
    return CardConversion(text, form, format, forceAll, count, notes, heldLines).run(from, to, sink);
}

int DUtilities::convertCardsWithCursor(DDocument *document, int start, const QTextCursor *end, int format,
                                       bool forceAll, ConversionOptions::Count count, ConversionNotes *notes)
{
    // Read before the pass begins; a null end gives -1, which endIn turns into the text's length.
    const int to = rangeEnd(end);
    return documentPass(document, [&](const QString &text, ReplacementSink &sink) {
        return convertCards(text, start, endIn(to, text), ConversionOptions::DocumentCards, format, forceAll, count,
                            notes, sink);
    });
}

int DUtilities::convertCards(DDocument *document, int format, bool forceAll)
{
    return convertCards(document, format, forceAll, ConversionOptions::CardsMet);
}

int DUtilities::convertCards(const QTextCursor &selection, int format, bool forceAll)
{
    return convertCards(selection, format, forceAll, ConversionOptions::CardsMet);
}

int DUtilities::convertCards(DDocument *document, int format, bool forceAll, ConversionOptions::Count count,
                             ConversionNotes *notes)
{
    if (!document)
        return 0;
    return convertCardsWithCursor(document, 0, nullptr, format, forceAll, count, notes);
}

int DUtilities::convertCards(const QTextCursor &selection, int format, bool forceAll, ConversionOptions::Count count,
                             ConversionNotes *notes)
{
    // A null cursor or a document of another class gives 0 and changes nothing.
    DDocument *document = qobject_cast<DDocument *>(selection.document());
    if (!document)
        return 0;
    QTextCursor end(document);
    end.setPosition(selection.selectionEnd());
    return convertCardsWithCursor(document, selection.selectionStart(), &end, format, forceAll, count, notes);
}

QString DUtilities::openFileFilters()
{
    const QStringList model = SettingsTable::fileFilterModel();
    const QStringList result = SettingsTable::fileFilterResult();
    const QString blank = QStringLiteral(" ");
    QStringList entries {tr("All files (*)")};
    // Needs both lists: with one of them empty this entry would only repeat the model or result
    // entry below.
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
    // Two semicolons separate the filters of a Qt file dialog.
    return entries.join(QStringLiteral(";;"));
}

QStringList DUtilities::fileFilters()
{
    return SettingsTable::fileFilterModel() + SettingsTable::fileFilterResult();
}

QStringList DUtilities::splitFilter()
{
    // Matches from a dot up to the next wildcard or dot, and then the rest; keeping the first
    // group alone turns "*.f06*" into "*.f06" and "*.dat.1" into "*.dat". A pattern without such a
    // tail, as "*.bdf", stays as it is.
    static const QRegularExpression wildcardTail(QStringLiteral("(\\.[^\\*\\?\\.]*)([\\*\\?\\.].*)"));
    QStringList patterns = fileFilters();
    for (QString &pattern : patterns)
        pattern.replace(wildcardTail, QStringLiteral("\\1"));
    return patterns;
}

QString DUtilities::saveFileFilters()
{
    QStringList entries {tr("All files (*)")};
    // Takes the shortened patterns, so that a filter for saving does not carry a wildcard after
    // its suffix.
    for (const QString &pattern : splitFilter()) {
        const QString entry = patternEntry(pattern);
        if (!entry.isEmpty())
            entries << entry;
    }
    entries << tr("Text files (*.txt)");
    return entries.join(QStringLiteral(";;"));
}

// The texts returned must equal the entries of saveFileFilters character for character, so a
// change of wording there belongs here too.
QString DUtilities::selectedSaveFilter(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return tr("All files (*)");
    if (suffix == QLatin1String("txt"))
        return tr("Text files (*.txt)");
    // The comparison is case-sensitive with the suffix in lower case: "run.F06" is looked up as
    // "*.f06" and gives "F06 files (*.f06)".
    if (splitFilter().contains(QStringLiteral("*.") + suffix))
        return tr("%1 files (*.%2)").arg(suffix.toUpper(), suffix);
    return tr("All files (*)");
}

bool DUtilities::readCsvRecord(QTextStream &stream, QStringList &fields)
{
    // Built before the end test, so the list is empty also when no record is left.
    CsvRecordReader reader(fields);
    // After a final line feed the next call stops here, instead of giving a record with one empty
    // field.
    if (stream.atEnd())
        return false;
    QChar c;
    for (;;) {
        if (stream.atEnd()) {
            reader.feed(CsvRecordReader::End);
            break;
        }
        stream >> c;
        // A line feed outside quotes is consumed with its record, so the next call starts on the
        // following one; inside quotes the record goes on over the line.
        if (!reader.feed(CsvRecordReader::classify(c), c))
            break;
    }
    // False therefore means either no record left, with an empty list, or a record cut off inside
    // quotes, with the fields before the open one.
    return !reader.endedInsideQuotes();
}

QStringList DUtilities::fromCsvLine(const QString &line)
{
    // A line feed is an ordinary character here. A final field is kept even when empty, as the
    // record reader does, and a line that ends inside quotes keeps its unfinished last field.
    QStringList fields;
    CsvRecordReader reader(fields);
    // With line feeds passed as Other no input here can end the record, so the result of feed
    // needs no test.
    for (const QChar c : line)
        reader.feed(c == lineFeed ? CsvRecordReader::Other : CsvRecordReader::classify(c), c);
    reader.finishKeepingOpenField();
    return fields;
}

QString DUtilities::toCsvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    // Each field is quoted, so commas and line feeds inside it need no case of their own; a"b
    // becomes "a""b". The loop takes a copy because replace changes the string in place.
    for (QString field : fields)
        quoted << quote + field.replace(quote, QStringLiteral("\"\"")) + quote;
    // An empty list gives an empty string, which fromCsvLine reads back as one empty field.
    return quoted.join(comma);
}
