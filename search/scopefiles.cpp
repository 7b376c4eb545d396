#include "search/scopefiles.h"

#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dfiletree.h"
#include "editor/mdiarea.h"
#include "search/scopebox.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

QList<MdiSubWindow *> ScopeFiles::openWindows(const MdiArea *area)
{
    return area ? area->subWindowList() : QList<MdiSubWindow *>();
}

QVector<QSharedPointer<DFile>> ScopeFiles::modelFiles(const QSharedPointer<DFile> &modelFile, int levels)
{
    return modelFile ? modelFile->fileTree()->allFiles(levels) : QVector<QSharedPointer<DFile>>();
}

QVector<ScopeFiles::ModelEntry> ScopeFiles::modelEntries(const QSharedPointer<DFile> &modelFile, int levels)
{
    QVector<ModelEntry> entries;
    if (!modelFile)
        return entries;
    DFileTree *tree = modelFile->fileTree();
    const QModelIndex top = tree->index(0, 0);
    QSet<const DFile *> seen;
    for (QModelIndex index = top; index.isValid();) {
        const QSharedPointer<DFile> file = tree->fileAt(index);
        if (file && !seen.contains(file.data())) {
            seen.insert(file.data());
            entries.append({file, tree->data(index).toString(), tree->isOutsideRoot(tree->itemFromIndex(index))});
        }
        index = tree->nextFileIndex(index, levels);
        if (index == top)
            break;
    }
    return entries;
}

ScopeFiles::Folder ScopeFiles::folderFiles(const ScopeBox &box, Access access)
{
    QStringList paths;
    QDirIterator it(box.directory(), box.iteratorFlags());
    while (it.hasNext())
        paths << it.next();

    QString root = QDir(box.directory().path()).canonicalPath();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    Folder folder;
    for (const QString &path : paths) {
        QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const bool inside = !canonical.isEmpty() && canonical.startsWith(root);
        (access == Writing && !inside ? folder.outside : folder.files).append(file);
    }
    return folder;
}
