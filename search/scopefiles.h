#ifndef SCOPEFILES_H
#define SCOPEFILES_H

#include "search/scopebox.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTextCursor>
#include <QVector>

#include <functional>

class DFile;
class MdiArea;
class MdiSubWindow;

// The files a run visits in the scope chosen in a scope box, in the order the tools visit them:
// the one place that knows what each scope holds.
class ScopeFiles
{
public:
    // A folder walk for tools that only read follows links anywhere; one for tools that write the
    // files gives the files reached through a link out of the folder back apart, to be skipped.
    enum Access { Reading, Writing };

    // What the model scope holds of the model's INCLUDE tree, to the chosen depth, depth first.
    enum ModelPart {
        EveryFile, // each file as often as the tree names it
        EachFileOnce, // a file included again is left out
        BulkDataFiles, // EveryFile without the files included before the model's "BEGIN BULK"
        WholeModel, // the model file as one entry: a tool that walks the model's tree itself
        ModelFileOnly, // the model file alone, its INCLUDE files not read
    };

    // Why a tool may leave an entry alone: a file whose text it cannot read, or a file that a
    // writing tool reaches through a link out of the folder.
    enum Skip { Visit, NotText, OutsideFolder };

    // What an entry is: the selection of the active window, an open file (the active file or one of
    // all open files), a file of the model's INCLUDE tree, a file of the folder, or a file that the
    // run makes (a row of a table of files to create).
    enum Kind { Selection, OpenFile, ModelFile, FolderFile, NewFile };

    struct Entry
    {
        Kind kind = OpenFile;
        QSharedPointer<DFile> file; // null for a folder path listed without a file object
        MdiSubWindow *window = nullptr; // the sub-window of the selection, active and open files
        QString path; // the file's path, or the folder path as the walk found it
        // As the scope names the file: its file name, the entry of the INCLUDE tree (the model
        // file's name or the INCLUDE path as written), or the path relative to the folder.
        QString name;
        Skip skip = Visit;
        bool outsideRoot = false; // a model file outside the model's folder and root path
    };

    struct Request
    {
        ModelPart model = EveryFile;
        Access access = Reading;
        // Folder files as paths only, for tools that read them from disk themselves or only pass
        // the paths on.
        bool pathsOnly = false;
        // Files that are not text are marked NotText; a tool that reads or passes on every file
        // clears it and is given them to visit.
        bool textOnly = true;
        // Folder paths that are not inputs of the run (such as its own outputs); left out silently.
        std::function<bool(const QString &path)> leftOut;
    };

    struct List
    {
        ScopeBox::Scope scope = ScopeBox::None;
        QVector<Entry> entries;
        // The model whose INCLUDE tree the run walks, for the report of a cut tree.
        QSharedPointer<DFile> model;
        // The folder scope's file filter, for the report of a folder without such files.
        QString folderFilter;
        // A scope of several files (all open files, the model, the folder) or files that the run
        // makes: its progress counts them.
        bool several() const;
    };

    // The entries of the box's current scope. All paths of a folder are collected before the first
    // file object is made, and walked in name order (folder by folder, without regard to case).
    static List list(const ScopeBox &box, const MdiArea *area, const QSharedPointer<DFile> &modelFile,
                     const Request &request);
    static List list(const ScopeBox &box, const MdiArea *area, const QSharedPointer<DFile> &modelFile);

    // All open files: the sub-windows in creation order (none without a document area).
    static QList<MdiSubWindow *> openWindows(const MdiArea *area);
    // The edit cursor of an entry's window: the selection of a Selection entry.
    static QTextCursor editCursor(const Entry &entry);

    struct Folder
    {
        QVector<QSharedPointer<DFile>> files;
        QVector<QSharedPointer<DFile>> outside; // Writing only
    };
    // The files under the box's folder that match its filters.
    static Folder folderFiles(const ScopeBox &box, Access access);
    // The report line of a folder scope without files of its filter.
    static QString noFilesLine(const QString &filter);

private:
    static void addWindow(List &list, MdiSubWindow *window);
    static void addModelFiles(List &list, const QSharedPointer<DFile> &modelFile, int levels, const Request &request);
    static void addFolderFiles(List &list, const ScopeBox &box, const Request &request);
};

#endif // SCOPEFILES_H
