/*
 * Guards event delivery against exceptions that escape a handler. notify catches them, reportFatal
 * collects the names of the event and its receiver and shows the box, and fatalMessage composes
 * the text from those names alone.
 */
#include "app/myapplication.h"
#include "core/corvaleaddresses.h"

#include <QMessageBox>

#include <new>
#include <typeinfo>

MyApplication::MyApplication(int &argc, char **argv, bool allowSecondary, int options, int timeout,
                             const QString &userData)
    : SingleApplication(argc, argv, allowSecondary, options, timeout, userData)
{
}

MyApplication::~MyApplication() = default;

bool MyApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return SingleApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        // The box comes before exit() because it runs an event loop of its own, which would not
        // start once the application has been told to leave.
        reportFatal(true, receiver, event);
        exit(1);
    } catch (...) {
        reportFatal(false, receiver, event);
        exit(2);
    }
    // Reached after a caught exception: exit() here is QCoreApplication's, which asks the event
    // loops to end and returns, unlike the C function.
    return false;
}

QString MyApplication::fatalMessage(bool outOfMemory, const QString &eventClass, const QString &objectName,
                                    const QString &objectClass)
{
    // Translations are looked up under the context "SingleApplication", not this class's name; a
    // text that is not found there appears as written here.
    const QString text = outOfMemory
        ? QCoreApplication::translate("SingleApplication",
                                      "*** SYSTEM FATAL MESSAGE<br>uh-oh, not that dreaded message. Looks like you "
                                      "broke me.<br>You can report the circumstances of this error in the <a "
                                      "href='%4'>forum</a>.<br><br>Error 'out-of-memory' "
                                      "sending event '%1' to object '%2 (%3)'")
        : QCoreApplication::translate("SingleApplication",
                                      "*** SYSTEM FATAL MESSAGE<br>uh-oh, not that dreaded message. Looks like you "
                                      "broke me.<br>You can report the circumstances of this error in the <a "
                                      "href='%4'>forum</a>.<br><br>Error <unknown> "
                                      "sending event '%1' to object '%2 (%3)'");
    // One arg() call fills all the places in a single pass, so an object named "%4" appears as it
    // is and is not replaced by the forum address.
    return text.arg(eventClass, objectName, objectClass, QLatin1String(CorvaleAddresses::forumUrl));
}

void MyApplication::reportFatal(bool outOfMemory, QObject *receiver, QEvent *event)
{
    // Event and receiver may be null, which leaves their names empty. Otherwise typeid looks at
    // the object itself, so a key event is reported as its own class and not as QEvent.
    const QString eventClass = event ? QString::fromLatin1(typeid(*event).name()) : QString();
    const QString objectName = receiver ? receiver->objectName() : QString();
    const QString objectClass = receiver ? QString::fromLatin1(typeid(*receiver).name()) : QString();
    QMessageBox box(QMessageBox::Critical, applicationName(),
                    fatalMessage(outOfMemory, eventClass, objectName, objectClass), QMessageBox::Ok, activeWindow());
    box.setTextFormat(Qt::RichText);
    box.exec();
}
