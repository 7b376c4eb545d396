#ifndef OUTPUTHIGHLIGHTER_H
#define OUTPUTHIGHLIGHTER_H

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Colours the lines of an output view by rules, applied in the order added: where two rules
// match, the later one wins. Only foreground and weight are set, so markings stay visible.
class OutputHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    explicit OutputHighlighter(QTextDocument *parent);

    void addRule(const QString &pattern, const QColor &color, bool bold);
    const QVector<HighlightingRule> &rules() const;

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> highlightingRules;
};

#endif // OUTPUTHIGHLIGHTER_H
