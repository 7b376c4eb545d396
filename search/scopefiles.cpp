#include "search/scopefiles.h"

#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dfiletree.h"
#include "editor/mdiarea.h"
#include "search/scopebox.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

QList<MdiSubWindow *> ScopeFiles::openWindows(const MdiArea *area)
{
    return area ? area->subWindowList() : QList<MdiSubWindow *>();
}

QVector<QSharedPointer<DFile>> ScopeFiles::modelFiles(const QSharedPointer<DFile> &modelFile, int levels)
{
    return modelFile ? modelFile->fileTree()->allFiles(levels) : QVector<QSharedPointer<DFile>>();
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
