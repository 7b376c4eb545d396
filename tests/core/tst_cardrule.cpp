/*
 * Checks that the cards of a bulk data text are found alike by the functions that read a string
 * and by the document that works on text lines. Each data row holds a text and the cards expected
 * under the two start rules; the spans found in the text then serve as the reference for the
 * document's forward walk and for lookups at every cursor position. The other tests cover the
 * questions asked of a single line and the offset at which the bulk data begins.
 */
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/text/ddocument.h"

#include <QTextCursor>
#include <QtTest>

namespace {

struct Span
{
    int start;
    int end; // after the final line break
};

// The cards of a whole text walked with the text functions.
QVector<Span> textCards(const QString &text, CardRule::StartRule rule)
{
    QVector<Span> spans;
    // The rule only decides which line may start a card; the end is looked up with LetterStart for
    // both rules. In "A1\n\n 2\n\n\n$c\nB1" the first card spans 0 to 9, the search from 9 passes
    // the comment line and finds 12, and a negative start ends the walk.
    for (int start = CardSplitter(text, rule).nextCardStart(0); start >= 0;) {
        const int end = CardSplitter(text, CardRule::LetterStart).cardEnd(start);
        spans.append({start, end});
        start = CardSplitter(text, rule).nextCardStart(end);
    }
    return spans;
}

QStringList texts(const QString &text, const QVector<Span> &spans)
{
    QStringList cards;
    for (const Span &span : spans)
        cards << text.mid(span.start, span.end - span.start);
    return cards;
}

QString selected(const QTextCursor &cursor)
{
    // The word "null" lets a missing card be compared like any other text. A selection over
    // several blocks comes with paragraph separators, which must become line breaks to match the
    // plain text.
    if (cursor.isNull())
        return QStringLiteral("null");
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class TestCardRule : public QObject
{
    Q_OBJECT

private slots:
    void cards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("letterCards"); // index and conversion
        QTest::addColumn<QStringList>("nameCards"); // document

        auto both = [](const char *name, const QString &text, const QStringList &cards) {
            QTest::newRow(name) << text << cards << cards;
        };
        both("continuation lines", "A1\n 2\n\t3\n+4\n*5\n,6\nB1\n", {"A1\n 2\n\t3\n+4\n*5\n,6\n", "B1\n"});
        both("empty lines inside and after", "A1\n\n 2\n\n\n$c\nB1", {"A1\n\n 2\n\n\n", "B1"});
        both("comment lines inside a card", "A1\n$ c\n\n$ d\n+ 2\nB1\n", {"A1\n$ c\n\n$ d\n+ 2\n", "B1\n"});
        both("comment before a letter line", "A1\n$ c\nB1\n", {"A1\n", "B1\n"});
        // The digit line neither continues A1 nor starts a card, so the "+ 3" after it belongs to
        // no card.
        both("comment before a digit line", "A1\n$ c\n12\n+ 3\n", {"A1\n"});
        both("comment at the end", "A1\n 2\n$ c\n\n", {"A1\n 2\n"});
        both("digit and other lines end a card", "A1\n1\nB1\n#\n", {"A1\n", "B1\n"});
        both("no final line break", "A1\n+ 2", {"A1\n+ 2"});
        both("non-ASCII letter", "\u00e9A 1\nGRID\n", {"GRID\n"});
        // This is the one row whose two lists differ: a single letter starts a card for the index
        // and the conversion, but is no card name for the document.
        QTest::newRow("single letters") << "G\nG 1\nG*\nGR\n"
                                        << QStringList {"G\n", "G 1\n", "G*\n", "GR\n"} << QStringList {"GR\n"};
        both("INCLUDE path on a letter line", "INCLUDE 'a/\nb/c.bdf'\nA1\n", {"INCLUDE 'a/\nb/c.bdf'\n", "A1\n"});
        both("INCLUDE over lines in lower case", "include 'a/\n  b/\nc.bdf' $x\n+ 1\nA1",
             {"include 'a/\n  b/\nc.bdf' $x\n", "A1"});
        both("INCLUDE path over comment and empty lines", "INCLUDE 'a/\n$b/\n\nc'\nA1\n",
             {"INCLUDE 'a/\n$b/\n\nc'\n", "A1\n"});
        both("INCLUDE closed on its line", "INCLUDE 'a.bdf'\n+ 1\nA1\n", {"INCLUDE 'a.bdf'\n", "A1\n"});
        // A path that is never closed falls back to a card of one line, so the following A1 is not
        // swallowed.
        both("INCLUDE quote never closed", "INCLUDE 'a/\nA1\n+ 2\n", {"INCLUDE 'a/\n", "A1\n+ 2\n"});
        both("INCLUDE path too long", "INCLUDE 'a/\n" + QString(4100, 'x') + "'\nA1\n",
             {"INCLUDE 'a/\n", QString(4100, 'x') + "'\n", "A1\n"});
        // Between the quotes lie 2 + 1 + 4093 = 4096 characters, the line break included, and the
        // card is still whole. The row before has 4103 and is cut after its first line.
        both("INCLUDE path of the longest length", "INCLUDE 'a/\n" + QString(4093, 'x') + "'\nA1\n",
             {"INCLUDE 'a/\n" + QString(4093, 'x') + "'\n", "A1\n"});
        // The quote on the second line closes the path opened on the first, so that line opens
        // none of its own and "c'" starts a new card. In the chain below, the third INCLUDE is
        // therefore free to open a path again.
        both("INCLUDE line closing an open path", "INCLUDE 'a/\nINCLUDE 'b/\nc'\nA1\n",
             {"INCLUDE 'a/\nINCLUDE 'b/\n", "c'\n", "A1\n"});
        both("chain of INCLUDE lines", "INCLUDE 'a/\nINCLUDE 'b/\nINCLUDE 'c/\nd'\n",
             {"INCLUDE 'a/\nINCLUDE 'b/\n", "INCLUDE 'c/\nd'\n"});
        both("card before a continued INCLUDE", "A1\n+ 2\nINCLUDE 'p/\nq'\n", {"A1\n+ 2\n", "INCLUDE 'p/\nq'\n"});
        both("empty text", "", {});
    }

    // The text walk, the document's card walk and the document's card at every position agree.
    void cards()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, letterCards);
        QFETCH(QStringList, nameCards);
        QCOMPARE(texts(text, textCards(text, CardRule::LetterStart)), letterCards);
        const QVector<Span> spans = textCards(text, CardRule::NameStart);
        QCOMPARE(texts(text, spans), nameCards);

        DDocument document;
        document.setText(text);
        QStringList walked;
        for (QTextCursor card = document.nextCard(0); !card.isNull(); card = document.nextCard(card))
            walked << selected(card);
        QCOMPARE(walked, nameCards);

        for (int position = 0; position <= text.size(); ++position) {
            QString expected = "null";
            for (const Span &span : spans) {
                // Without its final line break; a card takes the empty last line of the document.
                const QStringRef card(&text, span.start, span.end - span.start);
                // For "A1\n" the end stays 3, so the cursor on the empty last line still finds the
                // card. In "A1\nB1" the first card ends at 2, because position 3 already belongs
                // to B1. An INCLUDE at the end of the text does not take the empty line.
                const bool lastLine = span.end == text.size() && !CardRule::isIncludeStatement(card);
                const int end = lastLine || !card.endsWith('\n') ? span.end : span.end - 1;
                if (position >= span.start && position <= end)
                    expected = text.mid(span.start, end - span.start);
            }
            QCOMPARE(selected(document.cardAt(position)), expected);
        }

        // From every position the first card at or after it, with the text cached (read from the
        // text) and after an edit (read from the lines).
        for (const bool cached : {true, false}) {
            for (int position = 0; position <= text.size(); ++position) {
                // Inserting and deleting a character leaves the text as it was but counts as an
                // edit. It is repeated for every position so that each lookup directly follows
                // one.
                if (!cached) {
                    QTextCursor edit(&document);
                    edit.insertText(QStringLiteral("x"));
                    edit.deletePreviousChar();
                }
                QString expected = "null";
                for (const Span &span : spans) {
                    // The spans are in ascending order, so the first one that starts at or after
                    // the position is the nearest.
                    if (span.start >= position) {
                        expected = text.mid(span.start, span.end - span.start);
                        break;
                    }
                }
                QCOMPARE(selected(document.nextCard(position)), expected);
            }
        }
    }

    void lineKinds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("include");
        QTest::addColumn<bool>("opensPath");
        QTest::addColumn<bool>("endData");

        QTest::newRow("INCLUDE") << "INCLUDE 'a.bdf'" << true << false << false;
        QTest::newRow("open path") << "Include 'dir/" << true << true << false;
        // An odd number of quotes is not enough to open a path: the path is closed here, and the
        // third quote stands in the comment.
        QTest::newRow("three quotes") << "INCLUDE 'a' $ it's" << true << false << false;
        QTest::newRow("commented INCLUDE") << "$INCLUDE 'a/" << false << false << false;
        QTest::newRow("ENDDATA") << "ENDDATA" << false << false << true;
        QTest::newRow("ENDDATA with a tag") << "enddata 4eeaec80" << false << false << true;
        QTest::newRow("ENDDATA in large field") << "ENDDATA*" << false << false << true;
        QTest::newRow("longer name") << "ENDDATAX" << false << false << false;
        QTest::newRow("indented") << " ENDDATA" << false << false << false;
    }

    void lineKinds()
    {
        QFETCH(QString, line);
        QFETCH(bool, include);
        QFETCH(bool, opensPath);
        QFETCH(bool, endData);
        QCOMPARE(CardRule::isIncludeStatement(QStringRef(&line)), include);
        QCOMPARE(CardRule::opensIncludePath(QStringRef(&line)), opensPath);
        QCOMPARE(CardRule::isEndData(QStringRef(&line)), endData);
    }

    void bulkDataStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");

        QTest::newRow("none") << "GRID 1\n" << 0;
        // The result is the offset of the line after the keyword: 8 characters of "SOL 101\n" and
        // 11 of "begin bulk\n" give 19. Without the keyword it is 0, and when nothing follows it
        // is the length of the text.
        QTest::newRow("lower case") << "SOL 101\nbegin bulk\nGRID 1\n" << 19;
        QTest::newRow("rest of the line") << "BEGIN BULK x\nGRID 1" << 13;
        QTest::newRow("last line") << "CEND\nBEGIN BULK" << 15;
        QTest::newRow("word goes on") << "BEGIN BULKX\nBEGIN BULK\nA" << 23;
        QTest::newRow("indented") << "  BEGIN BULK\nA" << 0;
        QTest::newRow("first of two") << "BEGIN BULK\nA\nBEGIN BULK\n" << 11;
    }

    void bulkDataStart()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QCOMPARE(CardSplitter::bulkDataStart(text), start);
    }
};

QTEST_MAIN(TestCardRule)
#include "tst_cardrule.moc"
