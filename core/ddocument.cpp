#include "core/ddocument.h"

#include <QMutexLocker>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QThread>

DDocument::DDocument(QObject *parent)
    : QTextDocument(parent),
      cardStartExpression(QStringLiteral("^[A-Za-z][^ \\t,*]{1,7}")),
      // "," also continues a card: free-field continuation lines begin with it.
      cardEndExpression(QStringLiteral("^[^ \\t+*,]"))
{
    setDocumentLayout(new QPlainTextDocumentLayout(this));
    cardStartExpression.optimize();
    cardEndExpression.optimize();
    // Clearing and replacing the contents may restart the revision count; any change retakes the text.
    connect(this, &QTextDocument::contentsChanged, this, [this] { cachedRevision = -1; });
}

QString DDocument::text() const
{
    if (QThread::currentThread() != thread()) {
        QMutexLocker locker(&snapshotMutex);
        return snapshot;
    }
    if (revision() != cachedRevision) {
        cachedText = toPlainText();
        cachedRevision = revision();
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

bool DDocument::isCardStart(const QTextBlock &block) const
{
    return cardStartExpression.match(block.text()).hasMatch();
}

bool DDocument::endsCard(const QTextBlock &block) const
{
    return cardEndExpression.match(block.text()).hasMatch();
}

QTextBlock DDocument::blockAfterCard(const QTextBlock &first) const
{
    QTextBlock block = first.next();
    while (block.isValid() && !endsCard(block))
        block = block.next();
    return block;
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

    const QTextBlock after = blockAfterCard(first);
    const int start = first.position();
    const int end = after.isValid() ? after.position() - 1 : characterCount() - 1;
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
    if (first.isValid() && first.position() != position)
        first = first.next();
    while (first.isValid() && !isCardStart(first))
        first = first.next();
    if (!first.isValid())
        return QTextCursor();

    const QTextBlock after = blockAfterCard(first);
    const int end = after.isValid() ? after.position() : characterCount() - 1;
    return cardCursor(first.position(), end);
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
        while (it.hasNext()) {
            const QRegularExpressionMatch candidate = it.next();
            if (candidate.capturedStart() > from)
                break;
            if (expression.conditions.isEmpty())
                candidates.clear();
            candidates.append(candidate);
        }
        for (int i = candidates.size() - 1; i >= 0 && !found.hasMatch(); --i)
            found = DRegularExpressionMatch(candidates.at(i), expression);
    }
    if (!found.hasMatch())
        return QTextCursor();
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
    const int end = range.isNull() ? 0 : range.selectionEnd();
    DRegularExpressionMatchIterator it = expression.globalMatch(text(), start);
    while (it.hasNext()) {
        const DRegularExpressionMatch match = it.next();
        if (end != 0 && match.capturedEnd() > end)
            break;
        found.first.append(cardCursor(match.capturedStart(0), match.capturedEnd(0)));
        found.second.append(match);
    }
    return found;
}
