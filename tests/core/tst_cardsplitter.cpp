/*
 * Checks the card spans that CardSplitter finds in a text against the shared case table, against
 * regular expressions kept as a reference, and against a walk from card to card. The start of the
 * bulk data is settled first, because the span lists begin there.
 */
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "splittercases.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Spans become text such as "0-9 12-14", so that a whole list fits in one table cell and a failed
// comparison shows every offset.
QString spansText(const QVector<CardSplitter::Span> &spans)
{
    QStringList parts;
    for (const CardSplitter::Span &span : spans)
        parts << QString("%1-%2").arg(span.start).arg(span.end);
    return parts.join(' ');
}

// The expressions the index and the conversion used before the splitter, kept as the reference.
int oldBulkStart(const QString &text)
{
    const QRegularExpression beginBulk("^BEGIN BULK\\b",
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = beginBulk.match(text);
    if (!match.hasMatch())
        return 0;
    // The search goes on from the end of the match, so anything else on the keyword's line is
    // skipped as well.
    const int end = text.indexOf('\n', match.capturedEnd());
    return end < 0 ? text.size() : end + 1;
}

QString oldCards(const QString &text, int from)
{
    // The doubled negation lets a line break be passed when a blank, tab, plus, star, comma or
    // another line break follows, and also at the end of the text. The possessive quantifiers
    // never give characters back, which keeps long cards from being retried.
    const QRegularExpression card("^[A-Za-z](?:[^\\n]++|\\n(?![^ \\t+*\\n,]))*+(\\n|\\Z)",
                                  QRegularExpression::MultilineOption);
    QVector<CardSplitter::Span> spans;
    for (QRegularExpressionMatchIterator it = card.globalMatch(text, from); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
        // The end-of-data card itself is still listed; only what follows it is left out.
        if (CardRule::isEndData(match.capturedRef()))
            break;
    }
    return spansText(spans);
}

} // namespace

class TestCardSplitter : public QObject
{
    Q_OBJECT

private slots:
    void cards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bulkStart");
        QTest::addColumn<QString>("letterCards");
        QTest::addColumn<QString>("nameCards");
        QTest::addColumn<bool>("oldRules");
        for (const SplitterCase &row : splitterCases())
            QTest::newRow(row.title) << row.text << row.bulkStart << row.letterCards << row.nameCards << row.oldRules;
    }

    void cards()
    {
        QFETCH(QString, text);
        QFETCH(int, bulkStart);
        QFETCH(QString, letterCards);
        QFETCH(QString, nameCards);
        QFETCH(bool, oldRules);
        QCOMPARE(CardSplitter::bulkDataStart(text), bulkStart);
        QCOMPARE(CardSplitter::bulkDataStart(text), oldBulkStart(text));
        const CardSplitter letters(text, CardRule::LetterStart);
        QCOMPARE(spansText(letters.cards(bulkStart, text.size(), true)), letterCards);
        const CardSplitter names(text, CardRule::NameStart);
        QCOMPARE(spansText(names.cards(bulkStart, text.size(), false)), nameCards);
        // Only the rows marked for it are held to the old expression; the others state their
        // expected spans in the table alone.
        if (oldRules)
            QCOMPARE(oldCards(text, bulkStart), letterCards);

        // The same cards line by line through the rule of the document.
        QVector<CardSplitter::Span> walked;
        for (int start = CardSplitter(text, CardRule::NameStart).nextCardStart(bulkStart); start >= 0;) {
            const int end = CardSplitter(text, CardRule::LetterStart).cardEnd(start);
            walked.append({start, end});
            start = CardSplitter(text, CardRule::NameStart).nextCardStart(end);
        }
        QCOMPARE(spansText(walked), nameCards);

        // A span list cut at an end position keeps only the cards that end by then.
        const QVector<CardSplitter::Span> all = names.cards(bulkStart, text.size(), false);
        // With the end position set to the end of the first card, that card still counts and the
        // next does not.
        if (!all.isEmpty())
            QCOMPARE(names.cards(bulkStart, all.first().end, false).size(), 1);
    }

    // Letter case is ASCII only, as in the expression: the Kelvin sign is no K; a letter
    // outside ASCII after the keyword ends the word.
    void bulkStartLetterCase()
    {
        const QString kelvin = QString::fromUtf8("BEGIN BUL\u212a\nGRID 1\n");
        QCOMPARE(CardSplitter::bulkDataStart(kelvin), oldBulkStart(kelvin));
        QCOMPARE(CardSplitter::bulkDataStart(kelvin), 0);
        // The accented letter is not a word character for the expression, so the keyword counts as
        // whole and the result is 12, the start of the GRID line.
        const QString accent = QString::fromUtf8("Begin Bulk\u00e9\nGRID 1\n");
        QCOMPARE(CardSplitter::bulkDataStart(accent), oldBulkStart(accent));
    }
};

QTEST_GUILESS_MAIN(TestCardSplitter)
#include "tst_cardsplitter.moc"
