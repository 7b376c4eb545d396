/*
 * Keeps a list of patterns with their formats and runs it over each block that Qt hands to
 * highlightBlock(). Adding a rule only appends it: a block highlighted earlier keeps its colours
 * until it is highlighted again.
 */
#include "editor/outputhighlighter.h"

OutputHighlighter::OutputHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent) { }

void OutputHighlighter::addRule(const QString &pattern, const QColor &color, bool bold)
{
    HighlightingRule rule;
    rule.pattern = QRegularExpression(pattern);
    rule.format.setForeground(QBrush(color));
    if (bold)
        rule.format.setFontWeight(QFont::Bold);
    highlightingRules.append(rule);
}

const QVector<OutputHighlighter::HighlightingRule> &OutputHighlighter::rules() const
{
    return highlightingRules;
}

void OutputHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(highlightingRules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // setFormat() replaces the range's whole format, so a later rule that isn't bold also
            // removes an earlier rule's bold.
            setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }
}
