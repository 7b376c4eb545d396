#include "editor/documentrelease.h"

#include "core/run/freedmemory.h"
#include "core/text/largedocument.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Lines removed per step.
const int sliceLines = 50000;
int emptying = 0;

} // namespace

bool DocumentRelease::isLarge(const QTextDocument *document)
{
    return LargeDocument::holds(document);
}

void DocumentRelease::release(QTextDocument *document)
{
    if (document)
        new DocumentRelease(document);
}

int DocumentRelease::pending()
{
    return emptying;
}

// A child of the application, so that a document still being emptied at the end goes with it.
DocumentRelease::DocumentRelease(QTextDocument *document) : QObject(QCoreApplication::instance()), document(document)
{
    ++emptying;
    timer.start(0, this);
}

DocumentRelease::~DocumentRelease()
{
    --emptying;
    delete document.data();
    FreedMemory::giveBack();
}

void DocumentRelease::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId())
        return QObject::timerEvent(event);
    if (document && !started) {
        // A step of its own: no undo step is kept of the removals, and none of the edits before.
        started = true;
        document->setUndoRedoEnabled(false);
        return;
    }
    const int lines = document ? document->blockCount() : 0;
    if (lines <= sliceLines) {
        timer.stop();
        delete this;
        return;
    }
    // Inside an edit block a cursor that moves lays out no line: laying out a line narrower than
    // the widest one laid out so far sends the plain-text layout over every line of the document.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->findBlockByNumber(std::max(0, lines - sliceLines)).position());
    cursor.setPosition(document->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    // The slice's memory goes back to the system at once: a trim of all a closed document held
    // would keep the heap locked, and the window waiting, for a second.
    FreedMemory::giveBack();
}
