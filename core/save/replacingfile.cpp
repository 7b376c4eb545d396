#include "core/save/replacingfile.h"

#include "core/save/workingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString savingMark = QStringLiteral(".corvale-saving-");
// Names a folder offers for the files of saves of one target; a name of at most this many
// characters of the target's keeps every such name within the file systems' limit.
const int namesPerTarget = 10;
const int maxNameLength = 200;
// Links followed at most from the target to the file it names.
const int maxLinks = 40;

// "<folder>/.<name>.corvale-saving-": the names of the files end in their number.
QString prefixOf(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    return info.absolutePath() + QLatin1String("/.") + info.fileName().left(maxNameLength) + savingMark;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &target) : finalPath(finalPathOf(target)) { }

ReplacingFile::~ReplacingFile()
{
    discard();
}

QString ReplacingFile::finalPathOf(const QString &target)
{
    // As the rename replaces the file a link names, not the link; a folder that does not exist yet
    // still gives a path.
    QFileInfo file(QFileInfo(target).absoluteFilePath());
    for (int link = 0; link < maxLinks && file.isSymLink(); ++link)
        file.setFile(file.symLinkTarget());
    return file.absoluteFilePath();
}

QStringList ReplacingFile::namesFor(const QString &finalPath)
{
    QStringList names;
    const QString prefix = prefixOf(finalPath);
    for (int number = 1; number <= namesPerTarget; ++number)
        names << prefix + QString::number(number);
    return names;
}

bool ReplacingFile::open()
{
    discard();
    error.clear();
    const QByteArray name = QFile::encodeName(finalPath);
    struct stat existing;
    const bool exists = ::stat(name.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = tr("'%1' is a folder.").arg(QDir::toNativeSeparators(finalPath));
        return false;
    }
    if (exists && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        error = tr("Existing file %1 is not writable").arg(QDir::toNativeSeparators(finalPath));
        return false;
    }
    const QStringList names = namesFor(finalPath);
    // What saves of this file that were killed before their rename left.
    WorkingFile::removeDead(names);
    descriptor = WorkingFile::create(QFileInfo(finalPath).absolutePath(), names, 0666, &named);
    if (descriptor < 0) {
        error = qt_error_string(errno);
        return false;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (descriptor < 0) {
        error = tr("The file was not opened for writing.");
        return false;
    }
    int failure = ::fsync(descriptor) == 0 ? 0 : errno;
    if (failure == 0 && named.isEmpty())
        failure = WorkingFile::link(descriptor, namesFor(finalPath), &named);
    if (failure == 0 && ::rename(QFile::encodeName(named).constData(), QFile::encodeName(finalPath).constData()) != 0)
        failure = errno;
    if (failure == 0)
        named.clear();
    discard();
    if (failure != 0)
        error = qt_error_string(failure);
    return failure == 0;
}

void ReplacingFile::discard()
{
    if (!named.isEmpty())
        ::unlink(QFile::encodeName(named).constData());
    named.clear();
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

bool ReplacingFile::isTemporaryOf(const QString &path, const QString &target)
{
    // The folders as they are on disk, links resolved.
    const auto folderOf = [](const QString &file) {
        const QString folder = QFileInfo(file).absolutePath();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        return canonical.isEmpty() ? folder : canonical;
    };
    const QString finalFile = finalPathOf(target);
    if (folderOf(path) != folderOf(finalFile))
        return false;
    const QString prefix = QLatin1Char('.') + QFileInfo(finalFile).fileName().left(maxNameLength) + savingMark;
    const QString name = QFileInfo(path).fileName();
    bool numbered = false;
    const int number = name.startsWith(prefix) ? name.midRef(prefix.size()).toInt(&numbered) : 0;
    return numbered && number >= 1 && number <= namesPerTarget;
}
