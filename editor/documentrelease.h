#ifndef DOCUMENTRELEASE_H
#define DOCUMENTRELEASE_H

#include <QBasicTimer>
#include <QObject>
#include <QPointer>

class QTextDocument;
class QThread;

// Destroys a document that no window shows any more. A large one is emptied from its end a slice
// of lines at a time on the event loop first, each slice as many lines as take a short while, so
// that freeing its millions of lines does not freeze the window; the cursors others keep into it
// follow each slice as they follow any edit. What the emptied document still holds (its piece
// table, undo stack and line tables, sized for all it ever held: gigabytes after a tool's edit of
// millions of lines) is then freed on a thread of its own, which the document moves to; unless
// a cursor kept elsewhere still points into it, which the document's thread alone may touch.
class DocumentRelease : public QObject
{
public:
    // Whether a document is large enough to be emptied in slices.
    static bool isLarge(const QTextDocument *document);
    // Takes the document over (it must have no parent) and destroys it from the next event on.
    static void release(QTextDocument *document);
    // Documents still being emptied.
    static int pending();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit DocumentRelease(QTextDocument *document);
    ~DocumentRelease() override;
    // Destroys the emptied document, off this thread where nothing else points into it.
    void destroyDocument();

    QPointer<QTextDocument> document;
    QThread *destroying = nullptr;
    QBasicTimer timer;
    bool started = false;
    int sliceLines;
};

#endif // DOCUMENTRELEASE_H
