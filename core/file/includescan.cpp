#include "core/file/includescan.h"

#include <QElapsedTimer>
#include <QTextDocument>

namespace {

const QChar quote = QLatin1Char('\'');

// The text of a line as the document's plain text holds it: no-break spaces as blanks, and the
// line and paragraph separators inside a block as line breaks.
QString plainLine(const QTextBlock &block)
{
    QString text = block.text();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xfdd0:
        case 0xfdd1:
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

IncludeScan::IncludeScan(const QTextDocument *document) : document(document), block(document->begin())
{
    changeConnection = QObject::connect(document, &QTextDocument::contentsChange, [this](int, int removed, int added) {
        if (removed || added)
            stale = true;
    });
    done = !block.isValid();
}

IncludeScan::~IncludeScan()
{
    QObject::disconnect(changeConnection);
}

int IncludeScan::keywordLength(QStringView line)
{
    const int dollar = line.startsWith(QLatin1Char('$')) ? 1 : 0;
    if (line.size() < dollar + 7)
        return 0;
    const QStringView keyword(line.data() + dollar, 7);
    return keyword.compare(QLatin1String("INCLUDE"), Qt::CaseInsensitive) == 0 ? dollar + 7 : 0;
}

bool IncludeScan::advance(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    if (!document)
        stale = true;
    for (int lines = 0; !done && !stale; ++lines) {
        if (budgetMs > 0 && (lines & 1023) == 1023 && clock.elapsed() >= budgetMs)
            return false;
        const QString text = plainLine(block);
        // A line separator inside a block starts a line of the text.
        int from = 0;
        for (int to; (to = text.indexOf(QLatin1Char('\n'), from)) >= 0; from = to + 1)
            readLine(text.mid(from, to - from), block.position() + from);
        readLine(from ? text.mid(from) : text, block.position() + from);
        block = block.next();
        done = !block.isValid();
        // A path still open at the end of the text has no closing quote, and no later line has
        // a quote to open a statement with.
    }
    return done;
}

void IncludeScan::readLine(const QString &line, int lineStart)
{
    const int keyword = keywordLength(line);
    includeLine = includeLine || keyword > 0;
    if (inPath) {
        const int close = line.indexOf(quote);
        if (close < 0) {
            open.path += line + QLatin1Char('\n');
            return;
        }
        open.path += QStringRef(&line, 0, close);
        open.length = lineStart + close + 1 - open.start;
        found.append(open);
        inPath = false;
        return; // the rest of the line stands after the statement, not at a line's start
    }
    if (keyword == 0)
        return;
    int blanks = 0;
    while (keyword + blanks < line.size() && line.at(keyword + blanks) == QLatin1Char(' '))
        ++blanks;
    const int opening = keyword + blanks;
    if (blanks < 1 || blanks > 8 || opening >= line.size() || line.at(opening) != quote)
        return;
    open = Statement();
    open.start = lineStart;
    open.enabled = !line.startsWith(QLatin1Char('$'));
    const int close = line.indexOf(quote, opening + 1);
    if (close == opening + 1)
        return; // an empty path: no statement
    if (close < 0) {
        open.path = line.mid(opening + 1) + QLatin1Char('\n');
        inPath = true;
        return;
    }
    open.path = line.mid(opening + 1, close - opening - 1);
    open.length = lineStart + close + 1 - open.start;
    found.append(open);
}
