/*
 * Lets construction join or found the group and answers later questions from the outcome. The work
 * lies in the private object: its server pointer decides the role, and its shared block, read
 * under the lock, tells who the primary is. Messages travel over one connection, kept between
 * calls until a send fails.
 */
#include "app/singleapplication.h"

#include "app/sharedblock.h"
#include "app/singleapplicationprivate.h"

#include <QElapsedTimer>
#include <QLocalSocket>

#include <cstring>

SingleApplication::SingleApplication(int &argc, char *argv[], bool allowSecondary, int options, int timeout,
                                     const QString &userData)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this))
{
    d->options = options;
    if (!userData.isEmpty())
        d->appendAppData(userData);
    // The name is hashed from the options and user data stored above, and joinGroup builds its
    // paths from it.
    d->computeBlockName();
    SingleApplicationPrivate::sleepRandomly();
    d->joinGroup(allowSecondary, timeout);
}

SingleApplication::~SingleApplication()
{
    delete d;
    d = nullptr;
}

bool SingleApplication::isPrimaryInstance() const
{
    return d->server != nullptr;
}

bool SingleApplication::isSecondaryInstance() const
{
    return d->server == nullptr;
}

quint32 SingleApplication::instanceNumber() const
{
    return d->instanceNumber;
}

qint64 SingleApplication::primaryProcessId() const
{
    // An instance that could not use the folder or block has none mapped.
    if (!d->memory)
        return -1;
    d->memory->lock();
    const qint64 pid = d->block()->primaryPid;
    d->memory->unlock();
    return pid;
}

QString SingleApplication::primaryUserName() const
{
    if (!d->memory)
        return QString();
    d->memory->lock();
    const char *field = d->block()->primaryUser;
    const QString name = QString::fromUtf8(field, int(strnlen(field, sizeof d->block()->primaryUser)));
    d->memory->unlock();
    return name;
}

QString SingleApplication::currentUserName()
{
    return SingleApplicationPrivate::currentUserName();
}

QStringList SingleApplication::appDataList() const
{
    return d->appData;
}

bool SingleApplication::sendToPrimary(const QByteArray &message, int timeout)
{
    // An independent instance has no server either, so the first test alone would let it send.
    if (isPrimaryInstance() || d->independent)
        return false;
    if (d->connectToPrimaryInstance(timeout, SingleApplicationPrivate::Reconnect)
        && d->sendFramedMessage(timeout, message))
        return true;
    // A later try starts on a new connection, with its own init message.
    if (d->socket)
        d->socket->abort();
    return false;
}
