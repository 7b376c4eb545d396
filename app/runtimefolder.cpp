#include "app/runtimefolder.h"

#include "app/singleapplicationprivate.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString RuntimeFolder::path(QString *problem)
{
    QString folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // A relative one is ignored, as the base-directory rules ask: it would name another folder
    // from every working folder.
    if (!QDir::isAbsolutePath(folder)) {
        QString temporary = QDir::tempPath();
        if (!QDir::isAbsolutePath(temporary))
            temporary = QStringLiteral("/tmp");
        folder = temporary + QStringLiteral("/runtime-") + SingleApplicationPrivate::currentUserName();
        ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    }
    folder = QDir::cleanPath(folder);

    struct stat status;
    const QString fault = ::lstat(QFile::encodeName(folder).constData(), &status) != 0
        ? QStringLiteral("cannot be read: ") + qt_error_string(errno)
        : RuntimeFolder::fault(status, S_IFDIR, S_IRWXU);
    if (fault.isEmpty())
        return folder;
    if (problem)
        *problem = folder + QLatin1Char(' ') + fault;
    return QString();
}

QString RuntimeFolder::fault(const struct stat &status, unsigned type, unsigned mode)
{
    const auto octal = [](unsigned bits) { return QStringLiteral("%1").arg(bits, 4, 8, QLatin1Char('0')); };
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("is a symbolic link");
    if ((status.st_mode & S_IFMT) != type)
        return type == S_IFDIR ? QStringLiteral("is not a folder") : QStringLiteral("is not a regular file");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("is owned by user %1").arg(status.st_uid);
    if ((status.st_mode & 07777) != mode)
        return QStringLiteral("has mode %1, not %2").arg(octal(status.st_mode & 07777), octal(mode));
    return QString();
}
