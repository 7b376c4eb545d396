#ifndef DOCUMENTRELEASE_H
#define DOCUMENTRELEASE_H

#include <QBasicTimer>
#include <QObject>
#include <QPointer>

class QTextDocument;
class QThread;

// Destroys a large document that no window shows any more: its millions of lines, its piece
// table and its undo records (gigabytes after a tool's edit) are freed whole on a thread of its
// own, which the document moves to from the next event on, once the window that showed it has
// gone. Its cost is one pass over what the document holds, off the GUI thread. Cursors kept into
// it elsewhere are left without a document first, as its destruction would leave them.
class DocumentRelease : public QObject
{
public:
    // Whether a document is large enough to be freed off the GUI thread.
    static bool isLarge(const QTextDocument *document);
    // Takes the document over (it must have no parent) and destroys it from the next event on.
    static void release(QTextDocument *document);
    // Documents not yet destroyed.
    static int pending();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit DocumentRelease(QTextDocument *document);
    ~DocumentRelease() override;

    QPointer<QTextDocument> document;
    QThread *destroying = nullptr;
    QBasicTimer timer;
};

#endif // DOCUMENTRELEASE_H
