#include "editor/dhighlighter.h"

#include "core/cardlibrary.h"
#include "core/settingstable.h"

#include <QColor>
#include <QTextBlock>

namespace {

QTextCharFormat foregroundFormat(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    return format;
}

} // namespace

DHighlighter::DHighlighter(QObject *parent)
    : QSyntaxHighlighter(parent),
      delimiterPattern(QStringLiteral("^( *CEND| *BEGIN(( BULK)? ((AFPM|ARBMODEL|AUXMODEL|SUPER|TRMC) *= *\\d+|UDS)| "
                                      "BULK)|ENDDATA)"),
                       QRegularExpression::CaseInsensitiveOption),
      cardNamePattern(QStringLiteral("^[A-Za-z][^ \\t,*]{1,7}"))
{
    delimiterPattern.optimize();
    cardNamePattern.optimize();

    const bool dark = SettingsTable::isDarkTheme();
    delimiterFormat = foregroundFormat(dark ? QColor(Qt::red).lighter(150) : QColor(Qt::darkRed));
    delimiterFormat.setFontWeight(QFont::Bold);
    cardNameFormat = foregroundFormat(dark ? QColor(Qt::blue).lighter(150) : QColor(Qt::darkBlue));
    quoteFormat = foregroundFormat(dark ? QColor(Qt::cyan).lighter(150) : QColor(Qt::darkCyan));
    commentFormat = foregroundFormat(dark ? QColor(Qt::green).lighter(150) : QColor(Qt::darkGreen));
}

void DHighlighter::rehighlightBlock(const QTextBlock &block)
{
    highlightNow = true;
    QSyntaxHighlighter::rehighlightBlock(block);
    // Consumed by the first line; also when the block belonged to no attached document.
    highlightNow = false;
}

void DHighlighter::highlightBlock(const QString &text)
{
    const int state = qAbs(currentBlockState()) & ~(QuoteOpen | NotHighlighted);
    const bool quoteOpenBefore = qAbs(previousBlockState()) & QuoteOpen;

    if (!highlightNow) {
        // Marking only: the quote bit is carried exactly, scanning only lines that hold a quote.
        const bool quoteOpenAfter
            = text.contains(QLatin1Char('\'')) ? scanLine(text, quoteOpenBefore, false) : quoteOpenBefore;
        setCurrentBlockState(state | NotHighlighted | (quoteOpenAfter ? QuoteOpen : 0));
        return;
    }
    highlightNow = false;
    setCurrentBlockState(state | (scanLine(text, quoteOpenBefore, true) ? QuoteOpen : 0));
}

bool DHighlighter::scanLine(const QString &text, bool quoteOpenBefore, bool apply)
{
    int start = 0;
    if (quoteOpenBefore) {
        const int close = text.indexOf(QLatin1Char('\''));
        if (close < 0) {
            if (apply)
                setFormat(0, text.length(), quoteFormat);
            return true;
        }
        if (apply)
            setFormat(0, close + 1, quoteFormat);
        start = close + 1;
    }

    // Both patterns are anchored at the line start, so they cannot match after a carried quote.
    const QRegularExpressionMatch delimiter = delimiterPattern.match(text, start);
    if (delimiter.hasMatch()) {
        if (apply)
            setFormat(delimiter.capturedStart(), delimiter.capturedLength(), delimiterFormat);
        start = delimiter.capturedEnd();
    } else {
        const QRegularExpressionMatch name = cardNamePattern.match(text, start);
        if (name.hasMatch() && CardLibrary::hasCardDefinition(name.captured().toUpper())) {
            if (apply)
                setFormat(name.capturedStart(), name.capturedLength(), cardNameFormat);
            start = name.capturedEnd();
        }
    }

    int quoteStart = -1;
    for (int i = start; i < text.length(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            if (quoteStart < 0) {
                quoteStart = i;
            } else {
                if (apply)
                    setFormat(quoteStart, i - quoteStart + 1, quoteFormat);
                quoteStart = -1;
            }
        } else if (c == QLatin1Char('$') && quoteStart < 0) {
            if (apply)
                setFormat(i, text.length() - i, commentFormat);
            return false;
        }
    }
    if (quoteStart >= 0) {
        if (apply)
            setFormat(quoteStart, text.length() - quoteStart, quoteFormat);
        return true;
    }
    return false;
}
