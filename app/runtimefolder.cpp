#include "app/runtimefolder.h"

#include "app/singleapplicationprivate.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders tried in the temporary folder after "runtime-<user>".
const int fallbacks = 9;

// Why the folder cannot be used; empty when it can.
QString folderFault(const QString &folder)
{
    struct stat status;
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return QStringLiteral("cannot be read: ") + qt_error_string(errno);
    return RuntimeFolder::fault(status, S_IFDIR, S_IRWXU);
}

} // namespace

QString RuntimeFolder::path(QString *problem, QString *passedOver)
{
    const QString named = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // A relative one is ignored, as the base-directory rules ask: it would name another folder
    // from every working folder.
    if (QDir::isAbsolutePath(named)) {
        const QString folder = QDir::cleanPath(named);
        const QString fault = folderFault(folder);
        if (fault.isEmpty())
            return folder;
        if (problem)
            *problem = folder + QLatin1Char(' ') + fault;
        return QString();
    }

    QString temporary = QDir::tempPath();
    if (!QDir::isAbsolutePath(temporary))
        temporary = QStringLiteral("/tmp");
    const QString first
        = QDir::cleanPath(temporary + QStringLiteral("/runtime-") + SingleApplicationPrivate::currentUserName());
    QStringList folders {first};
    for (int number = 1; number <= fallbacks; ++number)
        folders << first + QLatin1Char('.') + QString::number(number);
    const auto found = [&](const QString &folder) {
        if (passedOver && folder != first)
            *passedOver = first + QLatin1Char(' ') + folderFault(first);
        return folder;
    };
    // A folder of this user's made before, by this start or another: every start meets there.
    for (const QString &folder : qAsConst(folders)) {
        if (folderFault(folder).isEmpty())
            return found(folder);
    }
    // Else the first free name, made now; a start that makes it at the same moment meets there too.
    for (const QString &folder : qAsConst(folders)) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat status;
        if (::lstat(name.constData(), &status) == 0 && !(S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()))
            continue;
        if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
            continue;
        if (folderFault(folder).isEmpty())
            return found(folder);
    }
    if (problem)
        *problem = first + QLatin1Char(' ') + folderFault(first)
            + QStringLiteral(", and so are %1.1 to .%2").arg(first).arg(fallbacks);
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
