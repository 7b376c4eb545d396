#ifndef DFILETREEITEM_H
#define DFILETREEITEM_H

#include <QMetaObject>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class DFile;

// One node of an INCLUDE tree: the model file (top item) or one INCLUDE statement of its parent's file.
class DFileTreeItem
{
public:
    explicit DFileTreeItem(DFileTreeItem *parent = nullptr);
    ~DFileTreeItem();
    DFileTreeItem(const DFileTreeItem &) = delete;
    DFileTreeItem &operator=(const DFileTreeItem &) = delete;

    QVector<DFileTreeItem *> children;
    DFileTreeItem *parentItem;
    DFile *dfile = nullptr;
    QSharedPointer<DFile> sharedFile;
    QStringList folders;
    QString includePath;
    int matchStart = 0;
    int matchLength = 0;
    bool enabled = false;
    std::atomic<bool> hasIncludes {false};
    QMetaObject::Connection fileConnection;
    // The file already stands among the item's ancestors: shown, but never descended into or walked.
    bool recursive = false;
    // Expanding this item would pass the tree's item limit: it shows no children and walks stop here.
    bool tooMany = false;

    QSharedPointer<DFile> file() const;
    bool renameFile(const QString &newName);
    void setFile(DFile *file, const QString &rootPath);
    void setEnabled(bool on);
    void updateOk();
    void resolve(const QString &path, int matchStart, int matchLength);

    // Row among the parent's children (0 without a parent).
    int row() const;
    // The file exists on disk and is not new.
    bool fileExists() const;

    // The folder of a file: its absolute folder when it exists on disk, else the folder part of
    // its stored path.
    static QString folderOf(const DFile *file);
};

Q_DECLARE_METATYPE(DFileTreeItem *)

#endif // DFILETREEITEM_H
