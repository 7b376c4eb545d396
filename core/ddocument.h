#ifndef DDOCUMENT_H
#define DDOCUMENT_H

#include <QMutex>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

// The text document of an open file: a plain-text document with a per-revision text cache,
// the card boundaries of bulk data, and searches with the program's regular expressions.
class DDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit DDocument(QObject *parent = nullptr);

    // The plain text. On the document's own thread it is refreshed once per revision and
    // published; on any other thread the last published snapshot is returned.
    QString text() const;

    void clear() override;

    // The card containing a position (anchor at its first character, position at its end
    // without the final line break), or a null cursor.
    QTextCursor cardAt(int position) const;
    QTextCursor cardAt(const QTextCursor &cursor) const;

    // The first card beginning at or after a position, including its final line break.
    QTextCursor nextCard(int position) const;
    QTextCursor nextCard(const QTextCursor &cursor) const;

    // Set by setReadOnly() and read by the editor.
    bool readOnly = false;

public slots:
    void setText(const QString &text);
    void setReadOnly(bool readOnly);

private:
    bool isCardStart(const QTextBlock &block) const;
    bool endsCard(const QTextBlock &block) const;
    // The first block after a card's first line that no longer belongs to the card (invalid at the end).
    QTextBlock blockAfterCard(const QTextBlock &first) const;
    QTextCursor cardCursor(int start, int end) const;

    mutable QString cachedText;
    mutable int cachedRevision = -1;
    QRegularExpression cardStartExpression;
    QRegularExpression cardEndExpression;

    // Guards the published snapshot that other threads read.
    mutable QMutex snapshotMutex;
    mutable QString snapshot;
};

#endif // DDOCUMENT_H
