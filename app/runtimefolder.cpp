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

    QString fault;
    struct stat status;
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        fault = QStringLiteral("cannot be read: ") + qt_error_string(errno);
    else if (S_ISLNK(status.st_mode))
        fault = QStringLiteral("is a symbolic link");
    else if (!S_ISDIR(status.st_mode))
        fault = QStringLiteral("is not a folder");
    else if (status.st_uid != ::geteuid())
        fault = QStringLiteral("is owned by user %1").arg(status.st_uid);
    else if ((status.st_mode & 07777) != S_IRWXU)
        fault = QStringLiteral("has mode %1, not 0700").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (fault.isEmpty())
        return folder;
    if (problem)
        *problem = folder + QLatin1Char(' ') + fault;
    return QString();
}
