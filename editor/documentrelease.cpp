#include "editor/documentrelease.h"

#include "core/run/freedmemory.h"
#include "core/text/largedocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>

namespace {

// A step takes about this long: its number of lines follows the time the last one took.
const int stepMilliseconds = 15;
// The first step's lines, and the least and most a step takes; what is left below the least goes
// with the document.
const int firstSliceLines = 5000;
const int leastSliceLines = 1000;
const int mostSliceLines = 200000;
int emptying = 0;

// Whether a cursor kept outside still points into the document: an insertion at its start moves
// every cursor into it but one kept there with keepPositionOnInsert (which nothing here sets), and
// the document reports each cursor that moved; the inserting cursor itself keeps its position.
bool cursorsKeptInto(QTextDocument *document)
{
    int moved = 0;
    const QMetaObject::Connection counting
        = QObject::connect(document, &QTextDocument::cursorPositionChanged, document, [&moved] { ++moved; });
    QTextCursor probe(document);
    probe.setKeepPositionOnInsert(true);
    probe.insertText(QStringLiteral(" "));
    QObject::disconnect(counting);
    return moved > 0;
}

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
DocumentRelease::DocumentRelease(QTextDocument *document)
    : QObject(QCoreApplication::instance()), document(document), sliceLines(firstSliceLines)
{
    ++emptying;
    timer.start(0, this);
}

DocumentRelease::~DocumentRelease()
{
    --emptying;
    if (destroying) {
        destroying->wait();
        delete destroying;
        return;
    }
    delete document.data();
    FreedMemory::giveBack();
}

void DocumentRelease::destroyDocument()
{
    QTextDocument *emptied = document.data();
    if (!emptied || cursorsKeptInto(emptied)) {
        delete this;
        return;
    }
    // Freed there, and given back to the system: mapped blocks are unmapped page by page, a
    // second or more for the gigabytes of a large document.
    destroying = QThread::create([emptied] {
        delete emptied;
        FreedMemory::giveBack();
    });
    document.clear();
    emptied->moveToThread(destroying);
    connect(destroying, &QThread::finished, this, [this] { delete this; });
    destroying->start();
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
    if (lines <= leastSliceLines) {
        timer.stop();
        // The last lines go here, their layouts with them.
        if (document) {
            QTextCursor cursor(document);
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
            cursor.endEditBlock();
        }
        destroyDocument();
        return;
    }
    // Inside an edit block a cursor that moves lays out no line: laying out a line narrower than
    // the widest one laid out so far sends the plain-text layout over every line of the document.
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->findBlockByNumber(std::max(0, lines - sliceLines)).position());
    cursor.setPosition(document->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    // The slice's memory goes back to the system at once: a trim of all a closed document held
    // would keep the heap locked, and the window waiting, for a second.
    FreedMemory::giveBack();
    // At most twice the lines of the last step, so that one slow step does not follow a fast one.
    const qint64 elapsed = std::max<qint64>(1, clock.elapsed());
    sliceLines = int(std::clamp<qint64>(qint64(sliceLines) * stepMilliseconds / elapsed, leastSliceLines,
                                        std::min(2 * qint64(sliceLines), qint64(mostSliceLines))));
}
