#ifndef LOCALLISTENER_H
#define LOCALLISTENER_H

#include <QObject>
#include <QString>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// A listening local (Unix-domain) socket that hands each accepted connection over as a
// QLocalSocket. Unlike QLocalServer, a failed accept (the process out of descriptors) never
// closes the listener or removes its socket file: accepting pauses briefly and goes on.
class LocalListener : public QObject
{
    Q_OBJECT

public:
    explicit LocalListener(QObject *parent = nullptr);
    ~LocalListener() override;

    // Binds and listens at path, replacing a stale socket file there. With userOnly the socket
    // file is accessible to its owner only, else to everybody.
    bool listen(const QString &path, bool userOnly);
    void close();
    bool isListening() const { return descriptor >= 0; }
    QString errorString() const { return error; }

signals:
    // The socket is a child of the listener; the receiver may take it over.
    void newConnection(QLocalSocket *socket);

private:
    void acceptPending();

    int descriptor = -1;
    QString socketPath;
    QString error;
    QSocketNotifier *notifier = nullptr;
    QTimer *retryTimer = nullptr;
};

#endif // LOCALLISTENER_H
