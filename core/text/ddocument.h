#ifndef DDOCUMENT_H
#define DDOCUMENT_H

#include "core/regex/dregularexpression.h"

#include <QFuture>
#include <QMutex>
#include <QPair>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

#include <atomic>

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
    // Whether the published snapshot holds the current text; may be asked on any thread. An edit
    // clears it before any other receiver of the document's contentsChange runs.
    bool snapshotIsCurrent() const { return snapshotCurrent.load(); }

    void clear() override;
    // Brings the text up to date a piece at a time on the document's thread, each call for about
    // budgetMs; true once it is current (and published). The text taken before stays published
    // until then; an edit between the calls starts again.
    bool takeTextPiece(int budgetMs);
    // The cached text without a copy, when it is current and each of its lines is one line of
    // the document (no line separators); false otherwise.
    bool currentLines(QString *lines) const;
    // The same when the text also holds each character as the document's lines do (no no-break
    // spaces, which the text has as blanks).
    bool currentStoredLines(QString *lines) const;

    // The text as the document's lines hold it, joined by line feeds: the plain text, except that
    // line separators and no-break spaces stay as they are. Its positions are the document's.
    QString linesText() const;

    // The text a document was just filled with (or set to): kept as the cached text when it is
    // the document's plain text, so that the first text() costs no copy. Ignored otherwise.
    // checked: the text is known to hold no character that the document stores otherwise
    // (isPlainLines), which is then not looked at again.
    void cacheText(const QString &text, bool checked = false);
    // No carriage return, no-break space, line or paragraph separator: a document stores each line
    // of the text as it stands.
    static bool isPlainLines(const QString &text);

    // Characters of the document from start to end; invalid when start is negative.
    struct Span
    {
        int start = -1;
        int end = -1;
        bool isValid() const { return start >= 0; }
    };

    // The card (or INCLUDE statement) containing a position, by CardRule's document rule (anchor at
    // its first character, position at its end without the final line break), or a null cursor.
    QTextCursor cardAt(int position) const;
    QTextCursor cardAt(const QTextCursor &cursor) const;
    Span cardSpanAt(int position) const;

    // The first card beginning at or after a position, including its final line break. A walk
    // that goes on from the end of the card it got last reads each line once: it knows it stands
    // outside any INCLUDE statement.
    QTextCursor nextCard(int position) const;
    QTextCursor nextCard(const QTextCursor &cursor) const;
    Span nextCardSpan(int position) const;

    // A cursor selecting a span, anchored at its start. A cursor makes Qt lay out the lines it
    // stands on: walks use spans and make cursors for the cards they report.
    QTextCursor cursorFor(const Span &span) const;
    // The characters of a span as a selection of it holds them, with a line feed between lines.
    QString spanText(const Span &span) const;

    using QTextDocument::find;
    // The first match at or after a position whose conditions hold; backward, the last plain match
    // beginning at or before the position (negative: from the end, -1 the last character) whose
    // conditions hold. The cursor selects the match, or is null; match receives the match, or
    // when none is found the empty result, which tells whether matching stopped at a limit.
    QTextCursor find(const DRegularExpression &expression, int from, bool backward = false,
                     DRegularExpressionMatch *match = nullptr) const;
    // The same from a cursor: forward from the end of its selection, backward from the character
    // before it; from 0 for a null cursor.
    QTextCursor find(const DRegularExpression &expression, const QTextCursor &cursor, bool backward = false,
                     DRegularExpressionMatch *match = nullptr) const;
    bool contains(const DRegularExpression &expression) const;
    // The matches from the range's selection start that end at or before its end (an end of 0 means
    // no limit); the walk stops at the first match that ends beyond it.
    QPair<QVector<QTextCursor>, QVector<DRegularExpressionMatch>> findAll(const DRegularExpression &expression,
                                                                          const QTextCursor &range) const;
    // The same matches, without cursors.
    QVector<DRegularExpressionMatch> findAllMatches(const DRegularExpression &expression, int start, int end) const;

    // Set by setReadOnly() and read by the editor.
    bool readOnly = false;
    // Set while a loading view puts the file's own text into the document piece by piece
    // (DocumentFill): those insertions are no change of the file's text. Set as well during the
    // steps of a DocumentRewrite, whose change the file learns of once, by rewritten().
    bool filling = false;
    // Set once a line of the document was tagged (Editor): until then none is. Set through the
    // line, as the line's state is.
    mutable bool tagsSet = false;

signals:
    // A DocumentRewrite that changed the document in steps is over.
    void rewritten();

public slots:
    void setText(const QString &text);
    void setReadOnly(bool readOnly);

private:
    // Card boundaries by CardRule's document rule.
    bool isCardStart(const QTextBlock &block) const;
    // The last block of the card or INCLUDE statement that begins with a block.
    QTextBlock lastBlockOfCard(const QTextBlock &first) const;
    // The INCLUDE line whose open path reaches a later block, or an invalid block.
    QTextBlock pathOpenerAbove(const QTextBlock &block) const;
    // The first line of the INCLUDE statement that holds a block as one of its later lines.
    QTextBlock includeHolding(const QTextBlock &block) const;
    // The next card by the cached text, or by the blocks where the text is not current or its
    // lines are not the document's lines.
    Span nextCardInText(int position, bool atBoundary) const;
    Span nextCardInBlocks(int position, bool atBoundary) const;
    bool textIsCurrent() const;
    void takeText() const;
    // The changes of the contents since the cached text was current, followed while they stay
    // few and small: the text after them is the cached text with their characters, made without
    // taking the whole text from the document again (off this thread in takeTextPiece).
    struct Change
    {
        int position = 0;
        int removed = 0;
        QString added;
    };
    void followChanges() const;
    void dropChanges() const;
    void noteChange(int position, int charsRemoved, int charsAdded);
    // The plain characters [position, position + length) of the document, false when they hold
    // what its plain text has otherwise (line separators, no-break spaces).
    bool plainCharacters(int position, int length, QString *characters) const;
    static QString withChanges(const QString &text, const QVector<Change> &changes);
    // Puts the changes into the cached text where it stands, when nothing else holds that text and
    // they move no more than twice its characters: no second text of the document's size is made,
    // whose fresh memory costs far more than moving the characters after each change. True when
    // the text is current (and published) then.
    bool changeTextInPlace() const;
    void installText(const QString &text) const;

    // Qt gives the lines of an edit it redoes back the revisions they had before the edit, as for
    // one it undoes: a redo gives them the document's revision again, so that they read as changed
    // (the editor's change bars) as after the edit itself.
    void markRedoneLines(int position, int charsAdded);

    mutable QString cachedText;
    mutable int cachedRevision = -1;
    // The document holds line separators: its text has line breaks inside lines.
    mutable bool cachedLineSeparators = false;
    // The document holds no-break spaces, which its text has as blanks.
    mutable bool cachedNoBreakSpaces = false;
    // Where the last card found by nextCardSpan ended, at which revision.
    mutable int walkEnd = -1;
    mutable int walkRevision = -1;

    // For markRedoneLines: the undo steps after the last change, and whether an edit (not a redo)
    // added a step since.
    int undoSteps = 0;
    bool stepAdded = false;
    // The changes since cachedText was current, while following; their count at the last change.
    mutable QVector<Change> changes;
    mutable bool following = false;
    mutable int followedLength = 0;
    mutable qint64 changedCharacters = 0;
    mutable int changeCount = 0;
    // The text with the changes, made on the pool for takeTextPiece, after changeCount changes.
    QFuture<QString> changed;
    int changedAfter = -1;
    // The text taken a piece at a time: up to piecesEnd, at revision piecesRevision.
    QString pieces;
    int piecesEnd = 0;
    int piecesRevision = -1;
    bool piecesSeparators = false;
    bool piecesNoBreakSpaces = false;

    // Guards the published snapshot that other threads read.
    mutable QMutex snapshotMutex;
    mutable QString snapshot;
    mutable std::atomic<bool> snapshotCurrent {false};
};

#endif // DDOCUMENT_H
