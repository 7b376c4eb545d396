#include "core/text/ddocument.h"

#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/run/freedmemory.h"
#include "core/run/workpool.h"
#include "core/text/largedocument.h"
#include "core/text/plaindocumentlayout.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTextBlock>
#include <QThread>

DDocument::DDocument(QObject *parent) : QTextDocument(parent)
{
    setDocumentLayout(new PlainDocumentLayout(this));
    // Clearing and replacing the contents may restart the revision count; any change retakes the text.
    connect(this, &QTextDocument::contentsChanged, this, [this] { cachedRevision = -1; });
    connect(this, &QTextDocument::undoCommandAdded, this, [this] { stepAdded = true; });
    connect(this, &QTextDocument::contentsChange, this, [this](int position, int charsRemoved, int charsAdded) {
        snapshotCurrent = false;
        noteChange(position, charsRemoved, charsAdded);
        markRedoneLines(position, charsAdded);
    });
}

namespace {

// The changes followed at most: a text of more or larger ones is taken from the document again.
const int followedChanges = 16;
const qint64 followedCharacters = 1 << 20;

} // namespace

void DDocument::followChanges() const
{
    changes.clear();
    changedCharacters = 0;
    ++changeCount;
    following = !cachedLineSeparators && !cachedNoBreakSpaces;
    followedLength = cachedText.size();
}

void DDocument::dropChanges() const
{
    following = false;
    changes.clear();
    changedCharacters = 0;
    ++changeCount;
}

void DDocument::noteChange(int position, int charsRemoved, int charsAdded)
{
    if (!following)
        return;
    ++changeCount;
    QString added;
    if (position < 0 || charsRemoved < 0 || charsAdded < 0 || position + charsRemoved > followedLength
        || changedCharacters + charsAdded > followedCharacters || !plainCharacters(position, charsAdded, &added)) {
        dropChanges();
        return;
    }
    followedLength += charsAdded - charsRemoved;
    // Qt may report more than changed (a whole block, the document's end): the lengths tell.
    if (followedLength != characterCount() - 1) {
        dropChanges();
        return;
    }
    changedCharacters += charsAdded;
    // Typing and deleting inside what the last change put in stay one change.
    if (!changes.isEmpty()) {
        Change &last = changes.last();
        const int lastEnd = last.position + last.added.size();
        if (position >= last.position && position <= lastEnd) {
            const int inside = qMin(charsRemoved, lastEnd - position);
            last.added.replace(position - last.position, inside, added);
            last.removed += charsRemoved - inside;
            return;
        }
    }
    if (changes.size() >= followedChanges) {
        dropChanges();
        return;
    }
    changes.append({position, charsRemoved, added});
}

bool DDocument::plainCharacters(int position, int length, QString *characters) const
{
    characters->clear();
    if (length == 0)
        return true;
    characters->reserve(length);
    for (QTextBlock block = findBlock(position); block.isValid() && characters->size() < length; block = block.next()) {
        const QString text = block.text();
        const int from = qMax(0, position + characters->size() - block.position());
        characters->append(text.midRef(from, length - characters->size()));
        if (characters->size() < length)
            characters->append(QLatin1Char('\n'));
    }
    if (characters->size() != length)
        return false;
    for (const QChar c : qAsConst(*characters)) {
        const ushort u = c.unicode();
        if (u == QChar::Nbsp || u == QChar::LineSeparator || u == QChar::ParagraphSeparator || u == 0xfdd0
            || u == 0xfdd1)
            return false;
    }
    return true;
}

QString DDocument::withChanges(const QString &text, const QVector<Change> &changes)
{
    QString result;
    for (const Change &change : changes) {
        if (result.isNull()) {
            result.reserve(text.size() - change.removed + change.added.size());
            result.append(text.constData(), change.position);
            result.append(change.added);
            result.append(text.constData() + change.position + change.removed,
                          text.size() - change.position - change.removed);
        } else {
            result.replace(change.position, change.removed, change.added);
        }
    }
    return result.isNull() ? text : result;
}

bool DDocument::changeTextInPlace() const
{
    qint64 moved = 0;
    qint64 length = cachedText.size();
    for (const Change &change : qAsConst(changes)) {
        moved += length - change.position - change.removed;
        length += change.added.size() - change.removed;
    }
    if (moved > 2 * qint64(cachedText.size()))
        return false;
    // Other threads wait for the changed text meanwhile, as they do while the text is taken.
    QMutexLocker locker(&snapshotMutex);
    snapshot.clear();
    if (!cachedText.isDetached()) {
        snapshot = cachedText;
        return false;
    }
    try {
        for (const Change &change : qAsConst(changes))
            cachedText.replace(change.position, change.removed, change.added);
    } catch (...) {
        // Part of the changes went in: the text is taken from the document next time.
        cachedText.clear();
        cachedRevision = -1;
        dropChanges();
        throw;
    }
    cachedRevision = revision();
    snapshot = cachedText;
    snapshotCurrent = true;
    locker.unlock();
    followChanges();
    return true;
}

void DDocument::installText(const QString &text) const
{
    QMutexLocker locker(&snapshotMutex);
    const bool released = LargeDocument::hasCharacters(cachedText.size());
    cachedText = text;
    cachedRevision = revision();
    snapshot = cachedText;
    snapshotCurrent = true;
    locker.unlock();
    followChanges();
    if (released)
        FreedMemory::giveBack();
}

void DDocument::markRedoneLines(int position, int charsAdded)
{
    const int steps = availableUndoSteps();
    const bool redone = steps > undoSteps && !stepAdded;
    undoSteps = steps;
    stepAdded = false;
    if (!redone)
        return;
    const int now = revision();
    for (QTextBlock block = findBlock(position); block.isValid() && block.position() <= position + charsAdded;
         block = block.next())
        block.setRevision(now);
}

QString DDocument::text() const
{
    if (QThread::currentThread() != thread()) {
        QMutexLocker locker(&snapshotMutex);
        return snapshot;
    }
    if (revision() != cachedRevision)
        takeText();
    return cachedText;
}

bool DDocument::currentLines(QString *lines) const
{
    if (!textIsCurrent() || cachedLineSeparators)
        return false;
    *lines = cachedText;
    return true;
}

bool DDocument::currentStoredLines(QString *lines) const
{
    return !cachedNoBreakSpaces && currentLines(lines);
}

bool DDocument::textIsCurrent() const
{
    return QThread::currentThread() == thread() && revision() == cachedRevision;
}

namespace {

// The characters of a document's raw text as its plain text holds them; whether lines held line
// separators (which the plain text turns into line breaks). noBreakSpaces is set when the text
// held no-break spaces (which the plain text turns into spaces).
bool toPlainCharacters(QString &text, bool *noBreakSpaces)
{
    bool separators = false;
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0xfdd0: // a frame's start
        case 0xfdd1: // a frame's end
        case QChar::ParagraphSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            separators = true;
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            *noBreakSpaces = true;
            break;
        default:
            break;
        }
    }
    return separators;
}

} // namespace

void DDocument::takeText() const
{
    // After a few small changes the text is the text before with their characters.
    if (following && !changes.isEmpty()) {
        if (!changeTextInPlace())
            installText(withChanges(cachedText, changes));
        return;
    }
    // The stale text goes before the new one is taken, so that the two do not stand side by side;
    // other threads wait for the new snapshot.
    QMutexLocker locker(&snapshotMutex);
    snapshot.clear();
    // A large text freed inside the heap stays resident until the heap is trimmed.
    const bool released = LargeDocument::hasCharacters(cachedText.size()) && cachedText.isDetached();
    cachedText.clear();
    cachedRevision = -1;
    if (released)
        FreedMemory::giveBack();
    // The plain text as toPlainText() gives it.
    QString text = toRawText();
    bool noBreakSpaces = false;
    const bool separators = toPlainCharacters(text, &noBreakSpaces);
    cachedText = text;
    cachedRevision = revision();
    cachedLineSeparators = separators;
    cachedNoBreakSpaces = noBreakSpaces;
    snapshot = cachedText;
    snapshotCurrent = true;
    locker.unlock();
    followChanges();
}

bool DDocument::takeTextPiece(int budgetMs)
{
    if (QThread::currentThread() != thread())
        return false;
    if (textIsCurrent())
        return true;
    // After a few small changes the text is the text before with their characters, changed where
    // it stands or, while others hold it, made on the pool: no walk over the document's lines.
    if (following && !changes.isEmpty()) {
        if (changeTextInPlace()) {
            // A text made on the pool for earlier changes is of no use now.
            changed = QFuture<QString>();
            changedAfter = -1;
            return true;
        }
        if (changedAfter == changeCount && changed.isFinished()) {
            installText(changed.result());
            changed = QFuture<QString>();
            changedAfter = -1;
            return true;
        }
        if (changedAfter != changeCount) {
            changedAfter = changeCount;
            changed = WorkPool::global().run([text = cachedText, edits = changes] { return withChanges(text, edits); });
        }
        return false;
    }
    if (piecesRevision != revision()) {
        pieces = QString();
        pieces.reserve(characterCount());
        piecesEnd = 0;
        piecesRevision = revision();
        piecesSeparators = false;
        piecesNoBreakSpaces = false;
    }
    QElapsedTimer clock;
    clock.start();
    const int end = characterCount() - 1;
    QTextCursor cursor(this);
    // At least one piece a call.
    do {
        const int to = qMin(end, piecesEnd + (1 << 20));
        cursor.setPosition(piecesEnd);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QString piece = cursor.selectedText();
        piecesSeparators = toPlainCharacters(piece, &piecesNoBreakSpaces) || piecesSeparators;
        pieces += piece;
        piecesEnd = to;
    } while (piecesEnd < end && clock.elapsed() < budgetMs);
    if (piecesEnd < end)
        return false;
    QMutexLocker locker(&snapshotMutex);
    cachedText = pieces;
    cachedRevision = piecesRevision;
    cachedLineSeparators = piecesSeparators;
    cachedNoBreakSpaces = piecesNoBreakSpaces;
    snapshot = cachedText;
    snapshotCurrent = true;
    pieces = QString();
    piecesRevision = -1;
    locker.unlock();
    followChanges();
    return true;
}

QString DDocument::linesText() const
{
    const QString plain = text();
    if (!cachedLineSeparators && !cachedNoBreakSpaces)
        return plain;
    QString lines = toRawText();
    for (QChar &c : lines) {
        const ushort u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1)
            c = QLatin1Char('\n');
    }
    return lines;
}

bool DDocument::isPlainLines(const QString &text)
{
    // Characters that the document stores otherwise than the text: line ends and no-break spaces.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\r' || u == QChar::Nbsp || u == QChar::LineSeparator || u == QChar::ParagraphSeparator || u == 0xfdd0
            || u == 0xfdd1)
            return false;
    }
    return true;
}

void DDocument::cacheText(const QString &text, bool checked)
{
    if (QThread::currentThread() != thread() || text.size() != characterCount() - 1)
        return;
    if (!checked && !isPlainLines(text))
        return;
    cachedText = text;
    cachedRevision = revision();
    cachedLineSeparators = false;
    cachedNoBreakSpaces = false;
    QMutexLocker locker(&snapshotMutex);
    snapshot = cachedText;
    snapshotCurrent = true;
    locker.unlock();
    followChanges();
}

void DDocument::clear()
{
    dropChanges();
    cachedText.clear();
    cachedRevision = -1;
    QTextDocument::clear();
}

void DDocument::setText(const QString &text)
{
    setPlainText(text);
    cacheText(text);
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

QTextBlock DDocument::lastBlockOfCard(const QTextBlock &first) const
{
    const QString firstText = first.text();
    CardRule rule {QStringRef(&firstText)};
    QTextBlock last = first;
    for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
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
        if (gap > CardRule::maximumPathLength)
            return QTextBlock();
    }
    if (!above.isValid() || !CardRule::opensIncludePath(QStringRef(&aboveText)))
        return QTextBlock();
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
    return links % 2 ? opener : QTextBlock();
}

QTextCursor DDocument::cursorFor(const Span &span) const
{
    if (!span.isValid())
        return QTextCursor();
    // A cursor made on a block does not lay the block out; moving it does.
    QTextCursor cursor(findBlock(span.start));
    if (cursor.position() != span.start)
        cursor.setPosition(span.start);
    cursor.setPosition(span.end, QTextCursor::KeepAnchor);
    return cursor;
}

QString DDocument::spanText(const Span &span) const
{
    QString text;
    if (!span.isValid() || span.end <= span.start)
        return text;
    // Line by line: no cursor, so no line is laid out.
    for (QTextBlock block = findBlock(span.start); block.isValid() && block.position() < span.end;
         block = block.next()) {
        const QString line = block.text();
        const int from = qMax(0, span.start - block.position());
        const int to = span.end - block.position(); // beyond the line: its line break is in
        text += QStringRef(&line, from, qMin(to, line.size()) - from);
        if (to > line.size())
            text += QLatin1Char('\n');
    }
    return text;
}

DDocument::Span DDocument::cardSpanAt(int position) const
{
    QTextBlock first = findBlock(position);
    while (first.isValid() && !isCardStart(first))
        first = first.previous();
    if (!first.isValid())
        return Span();

    const QTextBlock opener = includeHolding(first);
    if (opener.isValid())
        first = opener;
    const QTextBlock last = lastBlockOfCard(first);
    const int start = first.position();
    const int end = last.position() + last.length() - 1;
    if (position < start || position > end)
        return Span();
    return {start, end};
}

QTextCursor DDocument::cardAt(int position) const
{
    return cursorFor(cardSpanAt(position));
}

QTextCursor DDocument::cardAt(const QTextCursor &cursor) const
{
    if (cursor.isNull())
        return QTextCursor();
    return cardAt(cursor.position());
}

DDocument::Span DDocument::nextCardSpan(int position) const
{
    const bool atBoundary = position == walkEnd && revision() == walkRevision;
    // A walk that goes on reads the text: taking it once is cheaper than reading every line.
    if (atBoundary && !textIsCurrent() && QThread::currentThread() == thread())
        takeText();
    const Span span = textIsCurrent() && !cachedLineSeparators ? nextCardInText(position, atBoundary)
                                                               : nextCardInBlocks(position, atBoundary);
    walkEnd = span.end;
    walkRevision = revision();
    return span;
}

DDocument::Span DDocument::nextCardInText(int position, bool atBoundary) const
{
    const QString &plain = cachedText;
    if (position < 0 || position > plain.size())
        return Span();
    // On the line that holds the position a card counts only when the position is its start.
    if (position > 0 && plain.at(position - 1) != QLatin1Char('\n')) {
        position = CardRule::lineEnd(plain, position) + 1;
        if (position > plain.size())
            return Span();
    }
    const CardSplitter splitter(plain, CardRule::NameStart);
    int start = splitter.nextCardStart(position);
    if (start < 0)
        return Span();
    // A line of an INCLUDE path that began above is no card of its own.
    if (!atBoundary) {
        const QTextBlock opener = includeHolding(findBlock(start));
        if (opener.isValid()) {
            start = splitter.nextCardStart(splitter.cardEnd(opener.position()));
            if (start < 0)
                return Span();
        }
    }
    return {start, splitter.cardEnd(start)};
}

DDocument::Span DDocument::nextCardInBlocks(int position, bool atBoundary) const
{
    QTextBlock first = findBlock(position);
    if (first.isValid() && first.position() != position)
        first = first.next();
    for (;;) {
        while (first.isValid() && !isCardStart(first))
            first = first.next();
        if (!first.isValid())
            return Span();
        if (atBoundary)
            break;
        // A line of an INCLUDE path that began above is no card of its own.
        const QTextBlock opener = includeHolding(first);
        if (!opener.isValid())
            break;
        first = lastBlockOfCard(opener).next();
        atBoundary = true;
    }

    const QTextBlock after = lastBlockOfCard(first).next();
    const int end = after.isValid() ? after.position() : characterCount() - 1;
    return {first.position(), end};
}

QTextCursor DDocument::nextCard(int position) const
{
    return cursorFor(nextCardSpan(position));
}

QTextCursor DDocument::nextCard(const QTextCursor &cursor) const
{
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
        if (from < 0)
            from += plain.size();
        if (from < 0 || !expression.isValid())
            return QTextCursor();
        // The plain matches from the start, without overlap, that begin at or before the position;
        // the last of them whose conditions hold is the result.
        QVector<QRegularExpressionMatch> candidates;
        QRegularExpressionMatchIterator it = expression.QRegularExpression::globalMatch(plain);
        int resume = 0;
        bool passed = false;
        DRegularExpression::LimitState limits;
        // Lines where the matching stops at a limit are passed over.
        do {
            while (it.hasNext()) {
                const QRegularExpressionMatch candidate = it.next();
                if (candidate.capturedStart() > from) {
                    passed = true;
                    break;
                }
                if (expression.conditions.isEmpty())
                    candidates.clear();
                candidates.append(candidate);
                resume = candidate.capturedEnd();
            }
        } while (!passed && resume <= from && DRegularExpression::resumeAfterLimit(it, plain, resume, limits));
        for (int i = candidates.size() - 1; i >= 0 && !found.hasMatch(); --i)
            found = DRegularExpressionMatch(candidates.at(i), expression);
        if (limits.reached() && limits.firstLine <= from) {
            found.limitOffset = limits.firstLine;
            found.limitStopped = limits.stopped;
        }
    }
    if (!found.hasMatch()) {
        // A limit met on the way is handed on with the empty result.
        if (match)
            *match = found;
        return QTextCursor();
    }
    if (match)
        *match = found;
    return cursorFor({found.capturedStart(0), found.capturedEnd(0)});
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
    found.second = findAllMatches(expression, range.isNull() ? 0 : range.selectionStart(),
                                  range.isNull() ? 0 : range.selectionEnd());
    found.first.reserve(found.second.size());
    for (const DRegularExpressionMatch &match : qAsConst(found.second))
        found.first.append(cursorFor({match.capturedStart(0), match.capturedEnd(0)}));
    return found;
}

QVector<DRegularExpressionMatch> DDocument::findAllMatches(const DRegularExpression &expression, int start,
                                                           int end) const
{
    QVector<DRegularExpressionMatch> found;
    DRegularExpressionMatchIterator it = expression.globalMatch(text(), start);
    while (it.hasNext()) {
        const DRegularExpressionMatch match = it.next();
        if (end != 0 && match.capturedEnd() > end)
            break;
        found.append(match);
    }
    return found;
}
