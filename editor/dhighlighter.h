#ifndef DHIGHLIGHTER_H
#define DHIGHLIGHTER_H

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours Nastran text lazily: passes that QSyntaxHighlighter starts by itself only mark lines
// (state bit 4) and keep the open-quote bit 2 exact; a line is coloured when the editor asks for
// it through rehighlightBlock() before painting it. Bit 8 and the other bits of the line state
// belong to the editor and are kept.
class DHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum StateBit { QuoteOpen = 2, NotHighlighted = 4 };

    explicit DHighlighter(QObject *parent);

    // Colours one line now (hides the non-virtual QSyntaxHighlighter member).
    void rehighlightBlock(const QTextBlock &block);

protected:
    void highlightBlock(const QString &text) override;

private:
    // Steps the quote, delimiter, card-name and comment rules over a line whose predecessor
    // ends inside a quote or not; formats are set only when apply is true. Returns whether the
    // line ends inside an open quote.
    bool scanLine(const QString &text, bool quoteOpenBefore, bool apply);

    QRegularExpression delimiterPattern;
    QTextCharFormat delimiterFormat;
    QRegularExpression cardNamePattern;
    QTextCharFormat cardNameFormat;
    QTextCharFormat quoteFormat;
    QTextCharFormat commentFormat;
    bool highlightNow = false;
};

#endif // DHIGHLIGHTER_H
