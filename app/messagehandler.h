#ifndef MESSAGEHANDLER_H
#define MESSAGEHANDLER_H

#include <QObject>
#include <QPointer>
#include <QStringList>

class QTimer;

// Relays the file lists that the primary instance receives to the main window, in batches:
// 500 ms after the last message, the window is brought to the front and gets the paths.
class MessageHandler : public QObject
{
    Q_OBJECT

public:
    explicit MessageHandler(QObject *parent = nullptr);

    void appendPending(const QStringList &paths);
    // The receiver must have a slot addFiles(QStringList); it gets the batches queued.
    void setReceiver(QObject *receiver);

public slots:
    void receivedMessage(quint32 instanceId, const QByteArray &message);

signals:
    void filesToAdd(const QStringList &paths);

private:
    void deliver();

    QPointer<QObject> receiver;
    QStringList pending;
    QTimer *timer;
};

#endif // MESSAGEHANDLER_H
