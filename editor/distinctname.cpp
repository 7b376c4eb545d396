/*
 * Names a file by its bare file name unless another open file shares it. Then of() compares the
 * two folders from their ends and adds as many trailing folder parts as the most similar namesake
 * requires, or a number for a new file without a folder.
 */
#include "editor/distinctname.h"

#include "core/file/dfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QStringList folderParts(const DFile &file)
{
    return QDir::fromNativeSeparators(QFileInfo(file.displayPath()).path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A new file named without a folder ("consolidated", "batch") has none to tell it by.
bool hasNoFolder(const DFile &file)
{
    return file.isNew && QFileInfo(QDir::fromNativeSeparators(file.path())).path() == QLatin1String(".");
}

} // namespace

QString DistinctName::of(const DFile &file, const QList<QSharedPointer<DFile>> &openFiles)
{
    const QString name = file.fileInfo.fileName();
    const bool numbered = hasNoFolder(file);
    QStringList folder;
    int depth = 0;
    for (const QSharedPointer<DFile> &other : openFiles) {
        if (!other || other.data() == &file || other->fileInfo.fileName() != name)
            continue;
        // Numbered as new untitled files are: "consolidated 2".
        if (numbered)
            return name + QLatin1Char(' ') + QString::number(qMax(file.newNumber, 1));
        if (folder.isEmpty())
            folder = folderParts(file);
        const QStringList otherFolder = folderParts(*other);
        int parts = 1;
        // Grows the tail until it differs: for /x/left/a against /x/right/a, "a" matches and
        // "left/a" does not, so parts ends at 2.
        while (parts < folder.size() && parts <= otherFolder.size()
               && folder.mid(folder.size() - parts) == otherFolder.mid(otherFolder.size() - parts))
            ++parts;
        // The largest count wins, so that one suffix serves against every namesake; the file's own
        // folder depth limits it.
        depth = qMax(depth, qMin(parts, folder.size()));
    }
    // Zero when no other file has the name, or when this file's folder has no parts to show.
    if (depth == 0)
        return name;
    return name + QStringLiteral(" \u2014 ")
        + QDir::toNativeSeparators(folder.mid(folder.size() - depth).join(QLatin1Char('/')));
}
