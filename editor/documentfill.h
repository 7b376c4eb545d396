#ifndef DOCUMENTFILL_H
#define DOCUMENTFILL_H

#include <QElapsedTimer>
#include <QString>
#include <QTextCursor>

class DDocument;

// Fills an empty document with a text in steps, so that its caller can let the event loop run
// (and a view of the document paint) between them. Each step takes about stepMilliseconds. Once
// the text is in, the document holds what setText() would have set: no undo history, not
// modified, the text cached. Its file takes the steps for no change of its text. Qt builds a
// document only on its own thread; the steps cost what one setPlainText() of the whole text costs.
class DocumentFill
{
public:
    static const int stepMilliseconds = 100;

    DocumentFill(DDocument *document, const QString &text);

    // Appends the next piece of the text; false once the whole text is in.
    bool step();
    bool isDone() const { return done; }
    // The share of the text that is in, 0 to 100.
    int percent() const;

private:
    void finish();

    DDocument *document;
    QString text;
    QTextCursor cursor;
    int position = 0;
    int stepCharacters = 1 << 16;
    bool undoWasEnabled = true;
    bool done = false;
    // No piece so far held a character that the document stores otherwise (DDocument::isPlainLines):
    // told a step at a time, so that the end does not read the whole text at once.
    bool plain = true;
};

#endif // DOCUMENTFILL_H
