#ifndef SINGLEAPPLICATION_H
#define SINGLEAPPLICATION_H

#include <QApplication>
#include <QStringList>

class SingleApplicationPrivate;

// The application object of a group of processes of one user and one installation, of which at
// most one is the primary instance. Later processes are secondary instances that can send byte
// messages to the primary over a local socket; the primary re-emits them as receivedMessage.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    enum Option {
        User = 0x01,
        SecondaryNotification = 0x04,
        ExcludeAppVersion = 0x08,
        ExcludeAppPath = 0x10,
    };

    // The largest frame body a primary accepts and a sender sends.
    static constexpr quint64 MaximumFrameLength = 1048576;

    // May end the process: with code 0 when further instances are not allowed and a primary runs,
    // with code 1 when the shared block fails.
    SingleApplication(int &argc, char *argv[], bool allowSecondary = false, int options = User, int timeout = 1000,
                      const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimaryInstance() const;
    bool isSecondaryInstance() const;
    quint32 instanceNumber() const;
    qint64 primaryProcessId() const;
    QString primaryUserName() const;
    static QString currentUserName();
    QStringList appDataList() const;

    // Sends message to the primary instance; false in the primary, or when an acknowledgement
    // did not arrive in time.
    bool sendToPrimary(const QByteArray &message, int timeout = 100);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, const QByteArray &message);

protected:
    SingleApplicationPrivate *d;

private:
    friend class SingleApplicationPrivate;
};

#endif // SINGLEAPPLICATION_H
