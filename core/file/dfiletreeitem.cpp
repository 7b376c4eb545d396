/*
 * Ties an INCLUDE statement to the file it names and carries the folders in which nested
 * statements are looked up. setFile starts the top item with a single folder; a child copies its
 * parent's list when constructed, and resolve searches that list, then appends the folder of its
 * own file. A parent must therefore be resolved before its children are made, or they miss its
 * folder.
 */
#include "core/file/dfiletreeitem.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool existsOnDisk(const DFile *file)
{
    return file && !file->isNew && QFileInfo::exists(file->path());
}

} // namespace

DFileTreeItem::DFileTreeItem(DFileTreeItem *parent) : parentItem(parent)
{
    if (parent)
        folders = parent->folders;
}

// Deletes the whole subtree, but leaves the parent's children list alone: the caller takes the
// item out of it.
DFileTreeItem::~DFileTreeItem()
{
    QObject::disconnect(fileConnection);
    qDeleteAll(children);
}

QSharedPointer<DFile> DFileTreeItem::file() const
{
    if (sharedFile)
        return sharedFile;
    if (!dfile)
        return {};
    // Null when no shared pointer owns the file; the registry is then asked by path.
    if (QSharedPointer<DFile> shared = dfile->sharedFromThis())
        return shared;
    return DFileFactory::getFile(dfile->path(), false);
}

bool DFileTreeItem::renameFile(const QString &newName)
{
    if (!dfile)
        return false;
    const QString oldName = QFileInfo(dfile->path()).fileName();
    if (!dfile->rename(QDir(folderOf(dfile)).filePath(newName)))
        return false;
    // Only the file name, the last component of the path as written, names the renamed file.
    if (QDir::isAbsolutePath(newName)) {
        includePath = newName;
    } else {
        // Without a separator both searches give -1, so the whole path is compared; "sub/old.bdf"
        // becomes "sub/new.bdf", and a path ending in another name stays as it is.
        const int separator = qMax(includePath.lastIndexOf('/'), includePath.lastIndexOf('\\'));
        if (includePath.mid(separator + 1).compare(oldName, Qt::CaseInsensitive) == 0)
            includePath = includePath.left(separator + 1) + newName;
    }
    return true;
}

void DFileTreeItem::setFile(DFile *file, const QString &rootPath)
{
    dfile = file;
    includePath = QFileInfo(file->path()).fileName();
    matchStart = 0;
    matchLength = 0;
    folders = QStringList {rootPath.isEmpty() ? folderOf(file) : rootPath};
}

void DFileTreeItem::setEnabled(bool on)
{
    enabled = on;
    if (on && dfile)
        hasIncludes = !recursive && !tooMany && dfile->hasIncludes();
}

void DFileTreeItem::updateOk()
{
    hasIncludes = enabled && !recursive && !tooMany && dfile && dfile->hasIncludes();
}

void DFileTreeItem::resolve(const QString &path, int start, int length)
{
    includePath = path;
    matchStart = start;
    matchLength = length;

    // With the folders /m and /m/a, "b/c.bdf" is tried as /m/b/c.bdf, then as /m/a/b/c.bdf; if
    // neither exists, the first is used.
    const QString candidate = QDir(folders.value(0)).absoluteFilePath(path);
    QString found;
    if (QFileInfo::exists(candidate)) {
        found = candidate;
    } else {
        for (const QString &folder : qAsConst(folders)) {
            const QString inFolder = QDir(folder).absoluteFilePath(path);
            if (QFileInfo::exists(inFolder)) {
                found = QFileInfo(inFolder).absoluteFilePath();
                break;
            }
        }
    }
    sharedFile = DFileFactory::getFile(found.isEmpty() ? candidate : found, false);
    dfile = sharedFile.data();
    folders.append(folderOf(dfile));
}

int DFileTreeItem::row() const
{
    return parentItem ? parentItem->children.indexOf(const_cast<DFileTreeItem *>(this)) : 0;
}

bool DFileTreeItem::fileExists() const
{
    return existsOnDisk(dfile);
}

QString DFileTreeItem::folderOf(const DFile *file)
{
    const QFileInfo info(file->path());
    return existsOnDisk(file) ? info.absolutePath() : info.path();
}
