/*
 * Runs the program's own PreviousContents on a test file, either alone or followed by a partial
 * overwrite.
 */
#include "tests/support/keptcopy.h"

#include "core/save/previouscontents.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString KeptCopy::keep(const QString &path)
{
    const int target = ::open(QFile::encodeName(path).constData(), O_RDWR);
    struct stat status;
    QString copy;
    if (target >= 0 && ::fstat(target, &status) == 0) {
        PreviousContents previous;
        if (previous.keep(target, path, status, WriteRecord(), nullptr))
            copy = previous.path();
    }
    if (target >= 0)
        ::close(target);
    return copy;
}

bool KeptCopy::tear(const QString &path, const QByteArray &firstChange)
{
    // The copy comes first, while the file still has its old contents.
    if (keep(path).isEmpty())
        return false;
    // ReadWrite does not truncate, so the bytes after firstChange stay as they were.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(firstChange) == firstChange.size();
}
