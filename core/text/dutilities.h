#ifndef DUTILITIES_H
#define DUTILITIES_H

#include "core/card/conversionoptions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class ConversionNotes;
class DDocument;
class ReplacementSink;
class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextStream;

// Stateless text helpers: tab-aware columns and tab expansion, trailing blanks, the final line
// break, file-dialog filters and CSV records. Every operation is static; a short-lived instance
// may be built to call them through it.
class DUtilities : public QObject
{
    Q_OBJECT

public:
    explicit DUtilities(QObject *parent = nullptr);

    // A tab stop usable as a divisor: values below 1 give 8.
    static int validTabStop(int tabStop);
    // "editor/tabStop" from the settings file, made valid.
    static int settingsTabStop();

    // Tab-aware columns of one line; the tab stop is passed in.
    static QString expandTabs(const QString &line, int tabStop);
    static QString expandTabs(QString &line, int tabStop)
    {
        return expandTabs(static_cast<const QString &>(line), tabStop);
    }
    static int visualColumn(const QTextCursor &cursor, int tabStop);
    // The block's visual width plus one for its end.
    static int visualColumn(const QTextBlock &block, int tabStop);
    static int positionForColumn(const QTextBlock &block, int column, int tabStop);

    // Trailing blanks and tabs of every line; the count of characters removed (1 when checking).
    static int trimTrailing(QString &text, bool checkOnly);
    static int trimTrailing(QTextDocument *document, bool checkOnly);
    static int trimTrailing(const QTextCursor &selection, bool checkOnly);

    // Appends a final line break where it is missing; true when one was (or would be) added.
    static bool ensureNewline(QString &text, bool checkOnly);
    static bool ensureNewline(QTextDocument *document, bool checkOnly);

    // Replaces tabs by blanks up to the tab stop of "editor/tabStop"; the count of tabs (1 when checking).
    static int expandTabs(QString &text, bool checkOnly);
    static int expandTabs(QTextDocument *document, bool checkOnly);
    static int expandTabs(const QTextCursor &selection, bool checkOnly);

    // Rewrites bulk-data cards (CardRule) in a CardFormat. Cards are searched after "BEGIN BULK"
    // when the text has one, up to and including the first ENDDATA; INCLUDE statements and the
    // text after ENDDATA are copied unchanged. A rewritten card keeps its in-line comments after
    // its first line and its comment lines after it. String form: the number of cards met (1
    // when checking), a card that cannot be validated or written kept after a tag comment naming
    // the problem. Document and selection forms: cards that parse and can be written are
    // replaced; the number met with forceAll, else the number not in the target layout.
    static int convertCards(QString &text, int format, bool forceAll, bool checkOnly);
    static int convertCards(DDocument *document, int format, bool forceAll);
    static int convertCards(const QTextCursor &selection, int format, bool forceAll);

    // With a ConversionOptions::Count: CardsMet counts as above. In every form a card that the
    // solver reads in small field only (CardDefinition::smallFieldOnly), or one with a text over
    // several fields (hasTextOverFields), keeps its text, without a comment, and is not counted.
    // notes, when given, receives the cards left as written that stand in another layout than the
    // target's, the cards that validated but cannot be written, and the count of reals the
    // rewritten cards hold with fewer digits.
    static int convertCards(QString &text, int format, bool forceAll, bool checkOnly, ConversionOptions::Count count,
                            ConversionNotes *notes = nullptr);
    static int convertCards(DDocument *document, int format, bool forceAll, ConversionOptions::Count count,
                            ConversionNotes *notes = nullptr);
    static int convertCards(const QTextCursor &selection, int format, bool forceAll, ConversionOptions::Count count,
                            ConversionNotes *notes = nullptr);

    // File-dialog filters from "rezave/fileFilterModel" and "rezave/fileFilterResult".
    static QString openFileFilters();
    static QStringList fileFilters();
    static QStringList splitFilter();
    static QString saveFileFilters();
    static QString selectedSaveFilter(const QString &fileName);

    // CSV records: fields separated by commas, double quotes around fields, "" for one quote.
    static bool readCsvRecord(QTextStream &stream, QStringList &fields);
    static QStringList fromCsvLine(const QString &line);
    static QString toCsvLine(const QStringList &fields);

    // The edits of the operations over the characters [from, to) of a text, handed to the sink in
    // ascending order; the counts are those of the forms above (checking aside). The text holds
    // the lines as a document does, joined by line feeds. The document form of the card conversion
    // hands a run of changed cards that follow each other on as one edit, but a card on one of the
    // held lines (numbered from 0) in an edit of its own.
    static int expandTabs(const QString &text, int from, int to, ReplacementSink &sink);
    static int trimTrailing(const QString &text, int from, int to, ReplacementSink &sink);
    static int convertCards(const QString &text, int from, int to, ConversionOptions::Form form, int format,
                            bool forceAll, ConversionOptions::Count count, ConversionNotes *notes,
                            ReplacementSink &sink, const QVector<int> &heldLines = QVector<int>());
    // The characters to reserve for a text's card conversion: enough for every layout.
    static qint64 cardsReserve(const QString &text);

private:
    static int convertCardsWithCursor(DDocument *document, int start, const QTextCursor *end, int format, bool forceAll,
                                      ConversionOptions::Count count, ConversionNotes *notes);
};

#endif // DUTILITIES_H
