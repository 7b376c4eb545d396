#ifndef DOCUMENTRELEASE_H
#define DOCUMENTRELEASE_H

#include <QBasicTimer>
#include <QObject>
#include <QPointer>

class QTextDocument;

// Destroys a document that no window shows any more. A large one is emptied from its end a slice
// of lines at a time on the event loop first, each slice as many lines as take a short while, so
// that freeing its millions of lines does not freeze the window; the cursors others keep into it
// follow each slice as they follow any edit.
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

    QPointer<QTextDocument> document;
    QBasicTimer timer;
    bool started = false;
    int sliceLines;
};

#endif // DOCUMENTRELEASE_H
