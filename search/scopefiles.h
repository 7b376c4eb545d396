#ifndef SCOPEFILES_H
#define SCOPEFILES_H

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class DFile;
class MdiArea;
class MdiSubWindow;
class ScopeBox;

// The files of the scopes with several files, in the order the tools visit them.
class ScopeFiles
{
public:
    // A folder walk for tools that only read follows links anywhere; one for tools that write the
    // files gives the files reached through a link out of the folder back apart, to be skipped.
    enum Access { Reading, Writing };

    struct Folder
    {
        QVector<QSharedPointer<DFile>> files;
        QVector<QSharedPointer<DFile>> outside; // Writing only
    };

    // All open files: the sub-windows in creation order (none without a document area).
    static QList<MdiSubWindow *> openWindows(const MdiArea *area);
    // The model file and its INCLUDE files to the depth (0 = all levels), depth first.
    static QVector<QSharedPointer<DFile>> modelFiles(const QSharedPointer<DFile> &modelFile, int levels);

    struct ModelEntry
    {
        QSharedPointer<DFile> file;
        QString name; // the entry's text in the tree: the model file's name or the INCLUDE path as written
        bool outsideRoot = false; // outside the model's folder and root path
    };
    // The same walk, each file once: a file included again is left out.
    static QVector<ModelEntry> modelEntries(const QSharedPointer<DFile> &modelFile, int levels);
    // The files under the box's folder that match its filters; all paths are collected first.
    static Folder folderFiles(const ScopeBox &box, Access access);
};

#endif // SCOPEFILES_H
