/*
 * Finds the syntax problems of bulk data cards and words the report lines for them. checkText and
 * checkDocument work out where the bulk data starts and both end in checkCards, the one walk over
 * the cards. It parses card by card, has findingLine count and word each problem, and passes the
 * line to the caller's function with its position. The class keeps no state: results travel in the
 * returned Counts, which callers add up.
 */
#include "checks/syntaxcheck.h"

#include "core/card/bulklines.h"
#include "core/card/cardlibrary.h"
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/card/dcard.h"
#include "core/card/dfilecard.h"
#include "core/text/ddocument.h"

#include <QCoreApplication>

namespace {

const int errorKinds = 0x3c;

// Looks the texts up under the dialog's translation context, as this class has none of its own. A
// count n fills "%Ln" and selects the plural form; the default -1 stands for no count.
QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("SyntaxDialog", text, nullptr, n);
}

} // namespace

SyntaxCheck::Counts &SyntaxCheck::Counts::operator+=(const Counts &other)
{
    cards += other.cards;
    errors += other.errors;
    warnings += other.warnings;
    return *this;
}

// One bit of the mask is enough: 0x06 & 0x3c gives 0x04, an error, while 0x03 & 0x3c gives 0,
// which leaves a warning.
bool SyntaxCheck::isError(int kind)
{
    return kind & errorKinds;
}

bool SyntaxCheck::isWarning(int kind)
{
    return kind != 0 && !(kind & errorKinds);
}

// An ignored warning is left out of the counts too, so the totals agree with the lines that were
// reported.
QString SyntaxCheck::findingLine(const CardProblem &problem, bool ignoreWarnings, Counts *counts)
{
    if (isError(problem.kind)) {
        ++counts->errors;
        return tr("   ERROR: ") + problem.errorText();
    }
    if (isWarning(problem.kind) && !ignoreWarnings) {
        ++counts->warnings;
        return tr("   Warning: ") + problem.warningText();
    }
    return QString();
}

SyntaxCheck::Counts SyntaxCheck::checkCards(const QString &text, int from, int first, int end, bool ignoreWarnings,
                                            const TextFinding &finding, const StopRequest &stop)
{
    Counts counts;
    DCard card;
    CardProblem problem;
    const int to = end < 0 ? text.size() : end;
    // The replication lines stand for cards that nothing here reads: a warning at each, in text
    // order among the cards. It says what was not read, which no card's warning does: ignoring
    // the warnings keeps it.
    const QVector<BulkLines::Line> replications = BulkLines::scan(text, from, to).replications;
    int nextReplication = 0;
    // Moves forward through the replication lines up to the given position. The index outlives the
    // call, so each line is handled once, and those before the first position are passed over
    // silently.
    const auto reportReplications = [&](int before) {
        for (; nextReplication < replications.size() && replications.at(nextReplication).position < before;
             ++nextReplication) {
            const BulkLines::Line &line = replications.at(nextReplication);
            if (line.position < first)
                continue;
            ++counts.warnings;
            finding(replicationLine(QStringRef(&text, line.position, line.length)), line.position, line.length);
        }
    };
    bool stopped = false;
    // Card by card: the walk holds no list of the cards.
    DFileCard::walkCardSpans(text, from, to, [&](const CardSplitter::Span &span) {
        // Comes before the card is looked at, so that replication lines above it are reported
        // ahead of its own problem.
        reportReplications(span.start);
        if (span.start < first)
            return true;
        // ENDDATA closes the bulk data, the walk ends with it: no card, as in the card table.
        const QStringRef cardText(&text, span.start, span.end - span.start);
        // From here on, first means the card's first character and hides the position parameter.
        // Comparing one letter spares most cards the full ENDDATA test.
        const ushort first = text.at(span.start).unicode();
        if ((first == 'E' || first == 'e') && CardRule::isEndData(cardText)) {
            // Also keeps the call after the walk from reporting replication lines that stand below
            // ENDDATA.
            stopped = true;
            return false;
        }
        ++counts.cards;
        // The same object serves all cards, so it is reset lest a card inherit the problem of the
        // one before.
        problem = CardProblem();
        if (!card.parse(cardText, &problem)) {
            const QString line = findingLine(problem, ignoreWarnings, &counts);
            if (!line.isEmpty())
                finding(line, span.start, span.end - span.start);
        }
        // Asked after cards 10000, 20000 and so on. An empty stop function is not called, and the
        // walk then runs to its end.
        stopped = stop && counts.cards % pollInterval == 0 && stop();
        return !stopped;
    });
    // Replication lines below the last card have no card to trigger them. After a stop they are
    // left out, as that part was not walked.
    if (!stopped)
        reportReplications(to);
    return counts;
}

QString SyntaxCheck::replicationLine(const QStringRef &line)
{
    const int shown = 40;
    QString text = line.trimmed().toString();
    // A trimmed line of 40 characters stays whole; one of 50 is cut to 40 plus the three dots.
    if (text.size() > shown)
        text = text.left(shown) + QStringLiteral("...");
    return tr("   Warning: ")
        + tr("Replication line '%1' not expanded: the cards it stands for are not checked").arg(text);
}

SyntaxCheck::Counts SyntaxCheck::checkText(const QString &text, bool ignoreWarnings, const TextFinding &finding,
                                           const StopRequest &stop)
{
    const int start = CardSplitter::bulkDataStart(text);
    return checkCards(text, start, start, -1, ignoreWarnings, finding, stop);
}

SyntaxCheck::Counts SyntaxCheck::checkDocument(const DDocument *document, int first, int end, bool ignoreWarnings,
                                               const CursorFinding &finding, const StopRequest &stop)
{
    const QString text = document->text();
    // With bulk data starting at 500, a first position of 800 walks from 500 and checks from 800;
    // 200 walks from 0 and checks from 200; -1 walks and checks from 500.
    const int bulkStart = CardSplitter::bulkDataStart(text);
    // A selection in bulk data is walked from the bulk start, one above it from the text's start.
    const int from = first < 0 ? bulkStart : (first >= bulkStart ? bulkStart : 0);
    // A cursor lays out the lines it stands on: only reported cards get one.
    return checkCards(
        text, from, qMax(first, from), end, ignoreWarnings,
        [document, &finding](const QString &line, int position, int length) {
            finding(line, document->cursorFor({position, position + length}));
        },
        stop);
}

QString SyntaxCheck::summaryLine(const Counts &counts)
{
    return counts.hasFindings()
        ? tr("  Finished: Problems found as described above (%Ln card(s) checked)", counts.cards)
        : tr("  Skipped: No problems found (%Ln card(s) checked)", counts.cards);
}

QString SyntaxCheck::libraryErrorLine()
{
    const QString error = CardLibrary::errorString();
    return error.isEmpty() ? QString() : tr("   ERROR: %1").arg(error);
}

// The reason takes a line of its own between the consequence and the hint, and is dropped when the
// library reports no error.
QString SyntaxCheck::libraryMissingText(const QString &consequence)
{
    const QString error = CardLibrary::errorString();
    return consequence + QLatin1Char('\n') + (error.isEmpty() ? QString() : error + QLatin1Char('\n'))
        + tr("Go to 'Tools->Options->General' to specify a library.");
}

QString SyntaxCheck::totalLine(const Counts &counts)
{
    return tr("TOTAL cards checked = %L1 (%L2 errors, %L3 warnings)")
        .arg(counts.cards)
        .arg(counts.errors)
        .arg(counts.warnings);
}
