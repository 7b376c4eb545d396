/*
 * Keeps the plain text of an open document in step with its revisions, finds the cards in it and
 * runs regular expression searches over it. Card lookups work on text blocks: they find a start
 * line, move to the opening line when that start lies inside a quoted INCLUDE path, then extend to
 * the last line that belongs. Searches work on the string from text() instead. Both return cursors
 * built by cardCursor(), which is possible because offsets in the plain text equal positions in
 * the document.
 */
#include "core/ddocument.h"

#include "core/cardrule.h"

#include <QMutexLocker>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QThread>

DDocument::DDocument(QObject *parent) : QTextDocument(parent)
{
    setDocumentLayout(new QPlainTextDocumentLayout(this));
    // Clearing and replacing the contents may restart the revision count; any change retakes the text.
    connect(this, &QTextDocument::contentsChanged, this, [this] { cachedRevision = -1; });
}

QString DDocument::text() const
{
    // Another thread gets the text as of the last call on the document's own thread, which may be
    // behind the document, and an empty string before the first such call.
    if (QThread::currentThread() != thread()) {
        QMutexLocker locker(&snapshotMutex);
        return snapshot;
    }
    if (revision() != cachedRevision) {
        cachedText = toPlainText();
        cachedRevision = revision();
        // The lock covers only the published copy. cachedText and cachedRevision are used on the
        // document's own thread alone and need none.
        QMutexLocker locker(&snapshotMutex);
        snapshot = cachedText;
    }
    return cachedText;
}

void DDocument::clear()
{
    cachedText.clear();
    cachedRevision = -1;
    QTextDocument::clear();
}

void DDocument::setText(const QString &text)
{
    setPlainText(text);
}

void DDocument::setReadOnly(bool readOnly)
{
    this->readOnly = readOnly;
}

namespace {

const QChar quote = QLatin1Char('\'');

} // namespace

bool DDocument::isCardStart(const QTextBlock &block) const
{
    const QString text = block.text();
    return CardRule::isCardStart(QStringRef(&text), CardRule::NameStart);
}

// Feeds the following lines to the rule until it says the card has ended. A line that neither ends
// the card nor belongs to it leaves the result where it is, so such lines count only when a
// belonging line follows them.
QTextBlock DDocument::lastBlockOfCard(const QTextBlock &first) const
{
    const QString firstText = first.text();
    CardRule rule {QStringRef(&firstText)};
    QTextBlock last = first;
    for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
        // A named string is needed because a QStringRef only points into it; a temporary from
        // block.text() would be gone too early.
        const QString text = block.text();
        const CardRule::Verdict verdict = rule.take(QStringRef(&text));
        if (verdict == CardRule::Ends)
            break;
        if (verdict == CardRule::Belongs)
            last = block;
    }
    return last;
}

QTextBlock DDocument::pathOpenerAbove(const QTextBlock &block) const
{
    // Every line between the opening and the closing quote is free of quotes.
    int gap = 0; // characters between the end of the block above and the block's start
    QTextBlock above = block.previous();
    QString aboveText;
    for (; above.isValid(); above = above.previous()) {
        aboveText = above.text();
        if (aboveText.contains(quote))
            break;
        gap += aboveText.size() + 1;
        // Bounds the walk upwards: the lines passed so far would already make the path too long.
        if (gap > CardRule::maximumPathLength)
            return QTextBlock();
    }
    if (!above.isValid() || !CardRule::opensIncludePath(QStringRef(&aboveText)))
        return QTextBlock();
    // Counts the characters after the quote, with line breaks. For "INCLUDE 'abc" directly above,
    // 12 - 8 + 0 = 4: "abc" and its break. A closing quote at index 2 of the block then makes a
    // path of 6.
    int length = aboveText.size() - aboveText.indexOf(quote) + gap; // up to the block's start
    for (QTextBlock below = block; below.isValid() && length <= CardRule::maximumPathLength; below = below.next()) {
        const QString text = below.text();
        const int close = text.indexOf(quote);
        if (close >= 0)
            return length + close <= CardRule::maximumPathLength ? above : QTextBlock();
        length += text.size() + 1;
    }
    return QTextBlock();
}

QTextBlock DDocument::includeHolding(const QTextBlock &block) const
{
    const QTextBlock opener = pathOpenerAbove(block);
    if (!opener.isValid())
        return opener;
    // An opener may itself close an earlier path: it opens a statement only when the chain of
    // such lines above it is of even length.
    int links = 1;
    for (QTextBlock link = pathOpenerAbove(opener); link.isValid(); link = pathOpenerAbove(link))
        ++links;
    // With one opener above, the count is 1 and the block lies in its path. If that opener's quote
    // closes a path begun further up, the count is 2, and the block lies outside.
    return links % 2 ? opener : QTextBlock();
}

QTextCursor DDocument::cardCursor(int start, int end) const
{
    QTextCursor cursor(const_cast<DDocument *>(this));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

QTextCursor DDocument::cardAt(int position) const
{
    QTextBlock first = findBlock(position);
    while (first.isValid() && !isCardStart(first))
        first = first.previous();
    if (!first.isValid())
        return QTextCursor();

    // The start line found may itself be part of a quoted path, so the card has to begin at the
    // line that opens it.
    const QTextBlock opener = includeHolding(first);
    if (opener.isValid())
        first = opener;
    const QTextBlock last = lastBlockOfCard(first);
    const int start = first.position();
    // A block's length includes its line break, which is left out here: position 10 and length 9
    // give the end 18.
    const int end = last.position() + last.length() - 1;
    // The nearest start above may belong to a card that ends before the position; the position
    // right after its last character still counts as inside.
    if (position < start || position > end)
        return QTextCursor();
    return cardCursor(start, end);
}

QTextCursor DDocument::cardAt(const QTextCursor &cursor) const
{
    if (cursor.isNull())
        return QTextCursor();
    return cardAt(cursor.position());
}

QTextCursor DDocument::nextCard(int position) const
{
    QTextBlock first = findBlock(position);
    // A position inside a line has missed that line's start, so the search begins with the next
    // one.
    if (first.isValid() && first.position() != position)
        first = first.next();
    for (;;) {
        while (first.isValid() && !isCardStart(first))
            first = first.next();
        if (!first.isValid())
            return QTextCursor();
        // A line of an INCLUDE path that began above is no card of its own.
        const QTextBlock opener = includeHolding(first);
        if (!opener.isValid())
            break;
        first = lastBlockOfCard(opener).next();
    }

    const QTextBlock after = lastBlockOfCard(first).next();
    // characterCount() includes the final paragraph separator, beyond which no cursor can be
    // placed.
    const int end = after.isValid() ? after.position() : characterCount() - 1;
    return cardCursor(first.position(), end);
}

QTextCursor DDocument::nextCard(const QTextCursor &cursor) const
{
    // Starting at the selection's end lets a caller pass each returned card back in to walk
    // through them all.
    return nextCard(cursor.isNull() ? 0 : cursor.selectionEnd());
}

QTextCursor DDocument::find(const DRegularExpression &expression, int from, bool backward,
                            DRegularExpressionMatch *match) const
{
    const QString plain = text();
    DRegularExpressionMatch found;
    if (!backward) {
        found = expression.match(plain, from);
    } else {
        // A negative offset counts from the end, so -1 is the last character. It stays negative
        // for an empty text, which ends the search.
        if (from < 0)
            from += plain.size();
        if (from < 0 || !expression.isValid())
            return QTextCursor();
        // The plain matches from the start, without overlap, that begin at or before the position;
        // the last of them whose conditions hold is the result.
        QVector<QRegularExpressionMatch> candidates;
        // The base class call is qualified to get matches before their conditions are checked;
        // those are evaluated below, from the nearest candidate backwards.
        QRegularExpressionMatchIterator it = expression.QRegularExpression::globalMatch(plain);
        int resume = 0;
        bool passed = false;
        while (it.hasNext()) {
            const QRegularExpressionMatch candidate = it.next();
            if (candidate.capturedStart() > from) {
                passed = true;
                break;
            }
            // Without conditions the latest candidate is the answer, so earlier ones need not be
            // kept. With matches at 0, 5 and 9 and from at 6, only the one at 5 remains.
            if (expression.conditions.isEmpty())
                candidates.clear();
            candidates.append(candidate);
            resume = candidate.capturedEnd();
        }
        // Matching that stopped at a limit before the position may have missed the nearest match.
        if (!passed && resume <= from && DRegularExpression::reachedLimit(it, resume, plain.size()))
            found.limitOffset = resume;
        for (int i = candidates.size() - 1; i >= 0 && !found.hasMatch() && !found.limitReached(); --i)
            found = DRegularExpressionMatch(candidates.at(i), expression);
    }
    if (!found.hasMatch()) {
        // A limit met on the way is handed on with the empty result.
        if (match)
            *match = found;
        return QTextCursor();
    }
    if (match)
        *match = found;
    return cardCursor(found.capturedStart(0), found.capturedEnd(0));
}

QTextCursor DDocument::find(const DRegularExpression &expression, const QTextCursor &cursor, bool backward,
                            DRegularExpressionMatch *match) const
{
    int from = 0;
    if (!cursor.isNull())
        from = backward ? cursor.selectionStart() - 1 : cursor.selectionEnd();
    return find(expression, from, backward, match);
}

bool DDocument::contains(const DRegularExpression &expression) const
{
    return expression.match(text(), 0).hasMatch();
}

QPair<QVector<QTextCursor>, QVector<DRegularExpressionMatch>> DDocument::findAll(const DRegularExpression &expression,
                                                                                 const QTextCursor &range) const
{
    QPair<QVector<QTextCursor>, QVector<DRegularExpressionMatch>> found;
    const int start = range.isNull() ? 0 : range.selectionStart();
    // An end of 0 stands for no bound, as with a null range.
    const int end = range.isNull() ? 0 : range.selectionEnd();
    DRegularExpressionMatchIterator it = expression.globalMatch(text(), start);
    while (it.hasNext()) {
        const DRegularExpressionMatch match = it.next();
        // Matches come in ascending order, so the first one reaching past the range ends the scan.
        if (end != 0 && match.capturedEnd() > end)
            break;
        // Both lists grow together: a cursor and its match share the same index.
        found.first.append(cardCursor(match.capturedStart(0), match.capturedEnd(0)));
        found.second.append(match);
    }
    return found;
}
