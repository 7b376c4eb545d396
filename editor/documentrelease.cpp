#include "editor/documentrelease.h"

#include "core/run/freedmemory.h"
#include "core/text/documentcursors.h"
#include "core/text/largedocument.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTextDocument>
#include <QThread>
#include <QTimerEvent>

#include <memory>

namespace {

int releasing = 0;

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
    return releasing;
}

// A child of the application, so that a document still being freed at the end goes with it.
DocumentRelease::DocumentRelease(QTextDocument *document) : QObject(QCoreApplication::instance()), document(document)
{
    ++releasing;
    timer.start(0, this);
}

DocumentRelease::~DocumentRelease()
{
    --releasing;
    if (destroying) {
        destroying->wait();
        delete destroying;
        return;
    }
    delete document.data();
    FreedMemory::giveBack();
}

void DocumentRelease::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId())
        return QObject::timerEvent(event);
    timer.stop();
    QTextDocument *released = document.data();
    if (!released) {
        delete this;
        return;
    }
    // The document's thread alone may touch the cursors into it: those kept here let it go now.
    DocumentCursors::detachAll(released);
    // Freed there, and given back to the system: mapped blocks are unmapped page by page, a
    // second or more for the gigabytes of a large document.
    // The thread waits until the document is its own, which it can only be once the thread runs.
    const auto moved = std::make_shared<QSemaphore>();
    destroying = QThread::create([released, moved] {
        moved->acquire();
        delete released;
        FreedMemory::giveBack();
    });
    destroying->start();
    if (!destroying->isRunning()) {
        // No thread could be made (a limit of the system): it goes here, the window waiting.
        delete destroying;
        destroying = nullptr;
        delete this;
        return;
    }
    document.clear();
    released->moveToThread(destroying);
    connect(destroying, &QThread::finished, this, [this] { delete this; });
    moved->release();
}
