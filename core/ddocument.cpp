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
