/*
 * Gathers paths from messages that arrive close together and hands them on as one batch.
 * receivedMessage and appendPending fill the pending list and restart the single-shot timer;
 * deliver empties the list when the timer runs out.
 */
#include "app/messagehandler.h"

#include <QTimer>
#include <QWidget>

MessageHandler::MessageHandler(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    timer->setInterval(500);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &MessageHandler::deliver);
}

void MessageHandler::receivedMessage(quint32 instanceId, const QByteArray &message)
{
    Q_UNUSED(instanceId)
    const int nul = message.indexOf('\0');
    // Text from the first NUL on is dropped: "a\nb", a NUL and "c" give the paths a and b.
    const QString text = QString::fromUtf8(nul < 0 ? message : message.left(nul));
    appendPending(text.split(QLatin1Char('\n')));
}

void MessageHandler::appendPending(const QStringList &paths)
{
    pending.append(paths);
    timer->start();
}

void MessageHandler::setReceiver(QObject *window)
{
    if (receiver)
        disconnect(this, nullptr, receiver, nullptr);
    receiver = window;
    if (receiver)
        connect(this, SIGNAL(filesToAdd(QStringList)), receiver, SLOT(addFiles(QStringList)), Qt::QueuedConnection);
    // Paths may have been waiting for a receiver; a timer already running keeps its remaining
    // time.
    if (!timer->isActive())
        timer->start();
}

void MessageHandler::deliver()
{
    if (!receiver) {
        // Without a receiver the paths stay pending and delivery is tried again after another
        // interval.
        timer->start();
        return;
    }
    const QStringList paths = pending;
    pending.clear();
    if (receiver->isWidgetType()) {
        QWidget *window = static_cast<QWidget *>(receiver.data());
        // Only the minimized flag is removed, so a maximized window comes back maximized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    }
    emit filesToAdd(paths);
}
