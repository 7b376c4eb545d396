/*
 * Turns the scope chosen in a scope box into the ordered entries that a tool visits. list() reads
 * the box's scope and passes one List on to addWindow(), addModelFiles() or addFolderFiles(),
 * which append to it; the request decides which files count and how they are marked. folderFiles()
 * takes the folder branch directly and splits its entries by their skip mark. Nothing is kept
 * between calls: the box, the document area, the model file and the request determine the result.
 */
#include "search/scopefiles.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

// Name order of paths below one folder, folder by folder: each part of the path compared without
// regard to case first, so that the same folder gives the same walk on every system.
bool inNameOrder(const QString &a, const QString &b)
{
    // Comparing part by part keeps a folder's files together: "sub/x" comes before "sub-a/x"
    // because "sub" is shorter than "sub-a", while a comparison of the whole strings would put '-'
    // (45) before '/' (47).
    const QVector<QStringRef> left = a.splitRef(QLatin1Char('/'));
    const QVector<QStringRef> right = b.splitRef(QLatin1Char('/'));
    for (int i = 0; i < left.size() && i < right.size(); ++i) {
        int order = left.at(i).compare(right.at(i), Qt::CaseInsensitive);
        // Names that differ in case alone still need a fixed order: "Run.dat" comes before
        // "run.dat".
        if (order == 0)
            order = left.at(i).compare(right.at(i), Qt::CaseSensitive);
        if (order != 0)
            return order < 0;
    }
    // Reached when one path is the beginning of the other, or both are equal; equal paths give
    // false, as std::sort requires of a strict order.
    return left.size() < right.size();
}

} // namespace

bool ScopeFiles::List::several() const
{
    return scope == ScopeBox::AllFiles || scope == ScopeBox::ModelFiles || scope == ScopeBox::FolderFiles
        || (!entries.isEmpty() && entries.first().kind == NewFile);
}

ScopeFiles::List ScopeFiles::list(const ScopeBox &box, const MdiArea *area, const QSharedPointer<DFile> &modelFile,
                                  const Request &request)
{
    List list;
    // Set before any entry is added, since addWindow() derives the entry's kind from the list's
    // scope.
    list.scope = box.currentScope();
    switch (list.scope) {
    case ScopeBox::CurrentSelection:
    case ScopeBox::ActiveFile:
        // Without a document area or an active sub-window the list stays empty.
        if (MdiSubWindow *window = area ? area->currentSubWindow() : nullptr)
            addWindow(list, window);
        break;
    case ScopeBox::AllFiles:
        for (MdiSubWindow *window : openWindows(area))
            addWindow(list, window);
        break;
    case ScopeBox::ModelFiles:
        // For ModelFileOnly the model stays null, because no INCLUDE tree is walked that could be
        // reported as cut.
        if (request.model != ModelFileOnly)
            list.model = modelFile;
        if (modelFile)
            addModelFiles(list, modelFile, box.maxIncludeLevel(), request);
        break;
    case ScopeBox::FolderFiles:
        // Kept even if the walk finds nothing, since noFilesLine() needs the filter in just that
        // case.
        list.folderFilter = box.fileFilter();
        addFolderFiles(list, box, request);
        break;
    case ScopeBox::None:
        break;
    }
    return list;
}

ScopeFiles::List ScopeFiles::list(const ScopeBox &box, const MdiArea *area, const QSharedPointer<DFile> &modelFile)
{
    return list(box, area, modelFile, Request());
}

QList<MdiSubWindow *> ScopeFiles::openWindows(const MdiArea *area)
{
    return area ? area->subWindowList() : QList<MdiSubWindow *>();
}

QTextCursor ScopeFiles::editCursor(const Entry &entry)
{
    // Entries without a window, such as model and folder files, give a null cursor.
    return entry.window ? entry.window->editor->editCursor() : QTextCursor();
}

// Works whichever scope the box currently has, since it goes past list(). The request keeps its
// default textOnly, but files marked NotText still land in files: only OutsideFolder is set apart.
ScopeFiles::Folder ScopeFiles::folderFiles(const ScopeBox &box, Access access)
{
    List list;
    Request request;
    request.access = access;
    addFolderFiles(list, box, request);
    Folder folder;
    for (const Entry &entry : qAsConst(list.entries))
        (entry.skip == OutsideFolder ? folder.outside : folder.files).append(entry.file);
    return folder;
}

QString ScopeFiles::noFilesLine(const QString &filter)
{
    return QCoreApplication::translate("ScopeFiles", " No files of the filter '%1' in the folder.").arg(filter);
}

void ScopeFiles::addWindow(List &list, MdiSubWindow *window)
{
    Entry entry;
    entry.file = window->file();
    entry.window = window;
    entry.kind = list.scope == ScopeBox::CurrentSelection ? Selection : OpenFile;
    entry.path = entry.file->path();
    entry.name = entry.file->fileInfo.fileName();
    list.entries.append(entry);
}

void ScopeFiles::addModelFiles(List &list, const QSharedPointer<DFile> &modelFile, int levels, const Request &request)
{
    const ModelPart part = request.model;
    const auto add = [&list, &request](const QSharedPointer<DFile> &file, const QString &name, bool outsideRoot) {
        Entry entry;
        entry.kind = ModelFile;
        entry.file = file;
        entry.path = file->path();
        entry.name = name;
        // With textOnly cleared, a file that is not text is marked Visit like the others.
        entry.skip = file->isText || !request.textOnly ? Visit : NotText;
        entry.outsideRoot = outsideRoot;
        list.entries.append(entry);
    };
    // One entry is enough here, so the tree is neither built nor refreshed and the depth has no
    // effect.
    if (part == WholeModel || part == ModelFileOnly) {
        add(modelFile, modelFile->fileInfo.fileName(), false);
        return;
    }
    DFileTree *tree = modelFile->fileTree();
    // The walk follows the files as they are now, also changes on disk not yet reported.
    tree->refreshNow();
    const QModelIndex top = tree->index(0, 0);
    if (!top.isValid())
        return;
    // The tree's own walk decides which files hold bulk data; each is named by its first entry.
    QSet<const DFile *> bulkData;
    if (part == BulkDataFiles) {
        // The same depth limits this set and the walk below, so both cover the same part of the
        // tree.
        for (const QSharedPointer<DFile> &file : tree->bulkDataFiles(levels))
            bulkData.insert(file.data());
    }
    QSet<const DFile *> seen;
    for (QModelIndex index = top; index.isValid();) {
        const DFileTreeItem *item = tree->itemFromIndex(index);
        const QSharedPointer<DFile> file = item->file();
        // A file included twice gives two entries for EveryFile; the other parts take it at its
        // first place in the tree only.
        if (file && (part != BulkDataFiles || bulkData.contains(file.data()))
            && (part == EveryFile || !seen.contains(file.data()))) {
            add(file, tree->data(index).toString(), tree->isOutsideRoot(item));
        }
        if (file)
            seen.insert(file.data());
        index = tree->nextFileIndex(index, levels);
        // Coming back to the top entry also ends the walk, which would otherwise start over.
        if (index == top)
            break;
    }
}

void ScopeFiles::addFolderFiles(List &list, const ScopeBox &box, const Request &request)
{
    QStringList paths;
    QDirIterator it(box.directory(), box.iteratorFlags());
    while (it.hasNext()) {
        const QString path = it.next();
        if (!request.leftOut || !request.leftOut(path))
            paths << path;
    }
    // The directory's own order differs from system to system and from copy to copy.
    std::sort(paths.begin(), paths.end(), inNameOrder);

    // Links are resolved on both sides before the comparison. The closing slash keeps a neighbour
    // out: "/data/run2/a" begins with "/data/run" but not with "/data/run/".
    QString root = QDir(box.directory().path()).canonicalPath();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QDir folder(box.folder());
    QVector<Entry> outside;
    for (const QString &path : qAsConst(paths)) {
        Entry entry;
        entry.kind = FolderFile;
        if (!request.pathsOnly)
            entry.file = DFileFactory::getFile(path, false);
        entry.path = entry.file ? entry.file->path() : path;
        entry.name = QDir::toNativeSeparators(folder.relativeFilePath(entry.path));
        // A link whose target does not exist has an empty canonical path and so counts as outside.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const bool inside = !canonical.isEmpty() && canonical.startsWith(root);
        // Being outside takes precedence over NotText, and it matters to writing tools only; a
        // reading run visits such files like the others.
        if (request.access == Writing && !inside) {
            entry.skip = OutsideFolder;
            outside.append(entry);
            continue;
        }
        if (request.textOnly && entry.file && !entry.file->isText)
            entry.skip = NotText;
        list.entries.append(entry);
    }
    // The files left alone are reported before the walk.
    list.entries = outside + list.entries;
}
