/*
 * Carries the open-quote state from line to line and colours lines from it. scanLine() holds the
 * rules for both: without a vector it only tells whether a quote stays open, with one it also
 * collects the colours. A timer runs markSlice() to carry the quote bits down from the frontier,
 * while onContentsChange() moves the frontier and repairs the bits after an edit. Requests for
 * colours enter through colourBlocks() or rehighlightBlock(), which call markThrough() before
 * colour(), because colour() relies on the bit of the line above. Marking clears old colours and
 * sets NotHighlighted, which colour() takes off again.
 */
#include "editor/dhighlighter.h"

#include "core/card/cardlibrary.h"
#include "core/text/ddocument.h"
#include "core/settings/settingstable.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTimer>

namespace {

QTextCharFormat foregroundFormat(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    return format;
}

// A fresh line's -1 has every bit set and would read as both flags; its absolute value, 1, has
// neither.
int lineFlags(const QTextBlock &block)
{
    return qAbs(block.userState());
}

// A line that may hold colours: marked once and coloured since. A fresh line's state is -1.
bool mayBeColoured(const QTextBlock &block)
{
    const int state = block.userState();
    return state != -1 && !(qAbs(state) & DHighlighter::NotHighlighted);
}

// Appends a range, joined to the previous one when it continues it in the same format.
void addRange(QVector<QTextLayout::FormatRange> *ranges, int start, int length, const QTextCharFormat &format)
{
    if (!ranges || length <= 0)
        return;
    if (!ranges->isEmpty()) {
        QTextLayout::FormatRange &last = ranges->last();
        // For 'a''b' the quotes give ranges 0 to 3 and 3 to 6, which become one range of length 6.
        if (last.start + last.length == start && last.format == format) {
            last.length += length;
            return;
        }
    }
    ranges->append({start, length, format});
}

// Time a slice of marking may take before it yields to the event loop.
const int sliceMilliseconds = 8;
// The wait before marking goes on after a change of the document.
const int busyDelay = 100;

} // namespace

void DHighlighter::DirtyRun::add(const QTextBlock &block)
{
    const int position = block.position();
    // A block's length includes its separator, so neighbouring lines meet exactly: lines at 0 and
    // 10 with lengths 10 and 5 go out as one range of 15.
    if (start >= 0 && position != end)
        flush();
    if (start < 0)
        start = position;
    end = position + block.length();
}

void DHighlighter::DirtyRun::flush()
{
    if (start < 0 || !document)
        return;
    document->markContentsDirty(start, end - start);
    start = end = -1;
}

// In the delimiter pattern the longer BEGIN forms come before the plain " BULK", so "BEGIN BULK
// SUPER=3" matches whole and not just its first two words. A card name is a letter and one to
// seven more characters up to a blank, tab, comma or asterisk: "GRID*" gives "GRID".
DHighlighter::DHighlighter(QObject *parent)
    : QObject(parent),
      sliceTimer(new QTimer(this)),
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

    // Single shot, so each slice decides for itself whether and when another one follows.
    sliceTimer->setSingleShot(true);
    connect(sliceTimer, &QTimer::timeout, this, &DHighlighter::markSlice);
}

DHighlighter::~DHighlighter()
{
    setDocument(nullptr);
}

QTextDocument *DHighlighter::document() const
{
    return doc;
}

void DHighlighter::setDocument(QTextDocument *document)
{
    if (doc == document)
        return;
    if (doc) {
        // Only lines that were coloured hold formats: no layout is made for the others.
        DirtyRun dirty(doc);
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            if (mayBeColoured(block) && !block.layout()->formats().isEmpty()) {
                block.layout()->clearFormats();
                dirty.add(block);
            }
        }
    }
    leaveDocument();
    doc = document;
    if (!doc)
        return;
    changeConnection = connect(doc, &QTextDocument::contentsChange, this, &DHighlighter::onContentsChange);
    blockCount = doc->blockCount();
    // Bits left in the lines by an earlier attachment are not relied on: marking starts again from
    // the top.
    frontier = 0;
    scheduleMarking();
}

void DHighlighter::leaveDocument()
{
    sliceTimer->stop();
    if (doc)
        disconnect(changeConnection);
    doc = nullptr;
    // With the frontier at AllMarked, markSlice() and markThrough() return at once, and isMarked()
    // is true without a document.
    frontier = AllMarked;
}

bool DHighlighter::isMarked() const
{
    return frontier == AllMarked;
}

void DHighlighter::scheduleMarking()
{
    if (frontier != AllMarked && !sliceTimer->isActive()) {
        // markSlice() compares this with the revision it finds, to tell whether the text changed
        // while it waited.
        sliceRevision = doc->revision();
        sliceTimer->start(0);
    }
}

// The first line has no predecessor and starts outside a quote.
bool DHighlighter::quoteBefore(const QTextBlock &block) const
{
    const QTextBlock previous = block.previous();
    return previous.isValid() && (lineFlags(previous) & QuoteOpen);
}

DHighlighter::Lines::Lines(const QTextDocument *document, const QTextBlock &first)
{
    const auto *cards = qobject_cast<const DDocument *>(document);
    if (cards && first.isValid() && cards->currentLines(&plain)) {
        fromText = true;
        position = first.position();
    }
}

// Each call in text mode moves position on by one line, so the calls must follow the blocks in
// order from the one given to the constructor. There, text is left untouched when the line has no
// quote.
bool DHighlighter::Lines::holdsQuote(const QTextBlock &block, QString *text)
{
    if (!fromText) {
        *text = block.text();
        return text->contains(QLatin1Char('\''));
    }
    const QChar *data = plain.constData();
    const int size = plain.size();
    int end = position;
    bool quote = false;
    for (; end < size && data[end].unicode() != '\n'; ++end)
        quote |= data[end].unicode() == '\'';
    // The line's own text: the plain text has blanks where the line may hold no-break spaces.
    if (quote)
        *text = block.text();
    position = end + 1;
    return quote;
}

bool DHighlighter::mark(QTextBlock block, bool quoteOpenBefore, Lines &lines, DirtyRun &dirty) const
{
    if (mayBeColoured(block) && !block.layout()->formats().isEmpty()) {
        block.layout()->clearFormats();
        dirty.add(block);
    }
    QString text;
    // A line without a quote character cannot open or close one, so it passes the incoming state
    // on without a scan.
    const bool quoteOpenAfter
        = lines.holdsQuote(block, &text) ? scanLine(text, quoteOpenBefore, nullptr) : quoteOpenBefore;
    // The bits of others survive: state 9 on a line that ends inside a quote becomes 9 + 4 + 2 =
    // 15.
    const int kept = lineFlags(block) & ~(QuoteOpen | NotHighlighted);
    block.setUserState(kept | NotHighlighted | (quoteOpenAfter ? QuoteOpen : 0));
    return quoteOpenAfter;
}

void DHighlighter::markSlice()
{
    if (!doc || frontier == AllMarked)
        return;
    // While the document is being built or edited in quick succession, the marking waits.
    if (doc->revision() != sliceRevision) {
        sliceRevision = doc->revision();
        sliceTimer->start(busyDelay);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    DirtyRun dirty(doc);
    QTextBlock block = doc->findBlock(frontier);
    bool quote = quoteBefore(block);
    Lines lines(doc, block);
    for (int count = 1; block.isValid(); ++count) {
        quote = mark(block, quote, lines, dirty);
        block = block.next();
        // The clock is read once in 512 lines, so even a slow slice moves the frontier by that
        // many lines or reaches the end.
        if (count % 512 == 0 && timer.elapsed() >= sliceMilliseconds)
            break;
    }
    frontier = block.isValid() ? block.position() : AllMarked;
    if (frontier != AllMarked)
        sliceTimer->start(0);
}

void DHighlighter::markThrough(const QTextBlock &last)
{
    if (!doc || frontier == AllMarked || !last.isValid() || last.position() < frontier)
        return;
    DirtyRun dirty(doc);
    QTextBlock block = doc->findBlock(frontier);
    bool quote = quoteBefore(block);
    Lines lines(doc, block);
    // Only last ends this loop, so it must be a line of this document at or below the frontier;
    // the check at the top turns away lines already marked.
    for (;;) {
        quote = mark(block, quote, lines, dirty);
        if (block == last)
            break;
        block = block.next();
    }
    block = block.next();
    frontier = block.isValid() ? block.position() : AllMarked;
}

void DHighlighter::onContentsChange(int from, int removed, int added)
{
    const int oldBlockCount = blockCount;
    blockCount = doc->blockCount();
    if (frontier != AllMarked) {
        // An edit wholly above the frontier shifts it: at 100, replacing 2 characters by 5 gives
        // 103. One that reaches it may join lines, as removing the separator at 99 does, so the
        // frontier falls back to the start of the edited line.
        if (from + removed < frontier)
            frontier += added - removed;
        else if (from < frontier)
            frontier = doc->findBlock(from).position();
        // Lines at or after the frontier are marked when the marking reaches them.
        if (from >= frontier)
            return;
    }
    QTextBlock block = doc->findBlock(from);
    if (!block.isValid())
        return;
    // Clamped to the last position: past the end findBlock() gives an invalid block, which would
    // never equal a line in the loop, and edited would stay true.
    const QTextBlock lastEdited = doc->findBlock(qMin(from + added, doc->characterCount() - 1));
    // With everything marked, stop is invalid and the loop is bounded by the document's end, the
    // budget or an unchanged state.
    const QTextBlock stop = frontier == AllMarked ? QTextBlock() : doc->findBlock(frontier);

    // Within one line the edited line is the one it was, so its old state tells whether the
    // line after it now starts otherwise; after edits that join or split lines it is not known.
    bool oldQuoteKnown = block == lastEdited && blockCount == oldBlockCount;
    bool oldQuote = false;
    bool quote = quoteBefore(block);
    bool edited = true;
    Lines lines(doc, block);
    DirtyRun dirty(doc);
    for (int budget = editBudget; block.isValid() && block != stop; --budget) {
        if (!edited && oldQuoteKnown && oldQuote == quote)
            return; // this line starts as before: it and the lines below keep their marks
        // A typed quote can flip every line below it. Once the budget is spent, the rest goes to
        // the timed slices, starting at this line.
        if (budget == 0) {
            frontier = block.position();
            emit marksDropped(frontier);
            scheduleMarking();
            return;
        }
        // Read before mark() overwrites the bit.
        const bool wasOpen = lineFlags(block) & QuoteOpen;
        quote = mark(block, quote, lines, dirty);
        oldQuote = wasOpen;
        // A line below the edit still held its old bit, so from here on the old and new states can
        // be compared even after lines were joined or split.
        if (!edited)
            oldQuoteKnown = true;
        if (block == lastEdited)
            edited = false;
        block = block.next();
    }
}

// Unlike colourBlocks(), scans the line even if it is not waiting for its colours.
void DHighlighter::rehighlightBlock(const QTextBlock &block)
{
    if (!doc || !block.isValid() || block.document() != doc)
        return;
    markThrough(block);
    colour(block);
}

void DHighlighter::colourBlocks(const QTextBlock &first, const QTextBlock &last)
{
    if (!doc || !first.isValid() || !last.isValid() || first.document() != doc)
        return;
    markThrough(last);
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // markThrough() has just set this flag on the lines it passed, so newly marked lines are
        // coloured along with those still waiting.
        if (lineFlags(block) & NotHighlighted)
            colour(block);
        if (block == last)
            break;
    }
    // Lines below the painted ones are marked later.
    scheduleMarking();
}

void DHighlighter::colour(QTextBlock block)
{
    const QString text = block.text();
    QVector<QTextLayout::FormatRange> ranges;
    const bool quoteOpenAfter = scanLine(text, quoteBefore(block), &ranges);
    QTextLayout *layout = block.layout();
    // Equal ranges are left alone, which spares the line a new layout. Setting formats does not
    // announce a change by itself, hence the call that marks the line dirty.
    if (layout->formats() != ranges) {
        layout->setFormats(ranges);
        doc->markContentsDirty(block.position(), block.length());
    }
    const int kept = lineFlags(block) & ~(QuoteOpen | NotHighlighted);
    // The waiting flag goes even when the line has no ranges, so that it is not scanned again at
    // the next request.
    block.setUserState(kept | (quoteOpenAfter ? QuoteOpen : 0));
}

bool DHighlighter::scanLine(const QString &text, bool quoteOpenBefore, QVector<QTextLayout::FormatRange> *ranges) const
{
    int start = 0;
    if (quoteOpenBefore) {
        const int close = text.indexOf(QLatin1Char('\''));
        // The whole line lies inside the quote, so delimiters, card names and $ have no meaning in
        // it.
        if (close < 0) {
            addRange(ranges, 0, text.length(), quoteFormat);
            return true;
        }
        addRange(ranges, 0, close + 1, quoteFormat);
        start = close + 1;
    }

    // Both patterns are anchored at the line start, so they cannot match after a carried quote.
    const QRegularExpressionMatch delimiter = delimiterPattern.match(text, start);
    if (delimiter.hasMatch()) {
        addRange(ranges, delimiter.capturedStart(), delimiter.capturedLength(), delimiterFormat);
        start = delimiter.capturedEnd();
    } else {
        // The library is asked in upper case, so "grid" is found as GRID; a word it does not know
        // stays uncoloured.
        const QRegularExpressionMatch name = cardNamePattern.match(text, start);
        if (name.hasMatch() && CardLibrary::hasCardDefinition(name.captured().toUpper())) {
            addRange(ranges, name.capturedStart(), name.capturedLength(), cardNameFormat);
            start = name.capturedEnd();
        }
    }

    int quoteStart = -1;
    // A $ inside a quote is plain text, and a quote after a comment's $ opens nothing. A line of a
    // blank, 'a$b', a blank and "$ c" gives a quote at 1 of length 5 and a comment at 7 of length
    // 3.
    for (int i = start; i < text.length(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            if (quoteStart < 0) {
                quoteStart = i;
            } else {
                addRange(ranges, quoteStart, i - quoteStart + 1, quoteFormat);
                quoteStart = -1;
            }
        } else if (c == QLatin1Char('$') && quoteStart < 0) {
            addRange(ranges, i, text.length() - i, commentFormat);
            return false;
        }
    }
    // A quote left open colours the rest of the line and carries on into the next.
    if (quoteStart >= 0) {
        addRange(ranges, quoteStart, text.length() - quoteStart, quoteFormat);
        return true;
    }
    return false;
}
