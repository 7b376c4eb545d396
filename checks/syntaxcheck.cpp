#include "checks/syntaxcheck.h"

#include "core/dcard.h"
#include "core/ddocument.h"
#include "core/dregularexpression.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const int errorKinds = 0x3c;

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("SyntaxDialog", text, nullptr, n);
}

const QRegularExpression &bulkExpression()
{
    static const QRegularExpression expression(QStringLiteral("^BEGIN BULK\\b"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::MultilineOption);
    return expression;
}

} // namespace

SyntaxCheck::Counts &SyntaxCheck::Counts::operator+=(const Counts &other)
{
    cards += other.cards;
    errors += other.errors;
    warnings += other.warnings;
    return *this;
}

bool SyntaxCheck::isError(int kind)
{
    return kind & errorKinds;
}

bool SyntaxCheck::isWarning(int kind)
{
    return kind != 0 && !(kind & errorKinds);
}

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

SyntaxCheck::Counts SyntaxCheck::checkText(const QString &text, bool ignoreWarnings, const TextFinding &finding,
                                           const StopRequest &stop, const QString &name)
{
    static const QRegularExpression cardExpression = [] {
        QRegularExpression expression(QStringLiteral("^[A-Za-z](?:[^\\n]++|\\n(?![^ \\t+*\\n,]))*+(\\n|\\Z)"),
                                      QRegularExpression::MultilineOption);
        expression.optimize();
        return expression;
    }();

    const QRegularExpressionMatch bulk = bulkExpression().match(text);
    const int start = bulk.hasMatch() ? bulk.capturedStart() + 1 : 0;

    Counts counts;
    DCard card;
    CardProblem problem;
    int resume = start;
    QRegularExpressionMatchIterator it = cardExpression.globalMatch(text, start);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        resume = match.capturedEnd();
        ++counts.cards;
        problem = CardProblem();
        if (!card.parse(match.capturedRef(0), &problem)) {
            const QString line = findingLine(problem, ignoreWarnings, &counts);
            if (!line.isEmpty())
                finding(line, match.capturedStart(0), match.capturedLength(0));
        }
        if (stop && counts.cards % pollInterval == 0 && stop())
            return counts;
    }
    // The cards after a place that the card pattern could not get through are not checked.
    if (DRegularExpression::reachedLimit(it)) {
        ++counts.errors;
        finding(QStringLiteral("   ")
                    + DRegularExpression::limitReport(name, DRegularExpression::limitLine(text, resume)),
                resume, 0);
    }
    return counts;
}

SyntaxCheck::Counts SyntaxCheck::checkDocument(const DDocument *document, const QTextCursor &from, int end,
                                               bool ignoreWarnings, const CursorFinding &finding,
                                               const StopRequest &stop)
{
    Counts counts;
    DCard card;
    CardProblem problem;
    for (QTextCursor cursor = document->nextCard(from); !cursor.isNull(); cursor = document->nextCard(cursor)) {
        if (end >= 0 && cursor.position() > end)
            break;
        ++counts.cards;
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        problem = CardProblem();
        if (!card.parse(&text, &problem)) {
            const QString line = findingLine(problem, ignoreWarnings, &counts);
            if (!line.isEmpty())
                finding(line, cursor);
        }
        if (stop && counts.cards % pollInterval == 0 && stop())
            break;
    }
    return counts;
}

QTextCursor SyntaxCheck::bulkStart(const DDocument *document)
{
    static const DRegularExpression expression(bulkExpression().pattern(), bulkExpression().patternOptions());
    QTextCursor found = document->find(expression, 0);
    if (found.isNull())
        found = QTextCursor(const_cast<DDocument *>(document));
    return found;
}

QString SyntaxCheck::summaryLine(const Counts &counts)
{
    return counts.hasFindings()
        ? tr("  Finished: Problems found as described above (%Ln card(s) checked)", counts.cards)
        : tr("  Skipped: No problems found (%Ln card(s) checked)", counts.cards);
}

QString SyntaxCheck::totalLine(const Counts &counts)
{
    return tr("TOTAL cards checked = %L1 (%L2 errors, %L3 warnings)")
        .arg(counts.cards)
        .arg(counts.errors)
        .arg(counts.warnings);
}
