#ifndef DFILEFACTORY_H
#define DFILEFACTORY_H

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>
#include <QWeakPointer>

class DFile;
class DFileWatcher;
class QFileSystemWatcher;

// The process-wide registry of live file objects: for an existing file every caller gets the same
// DFile as long as somebody holds it. Safe to call from any thread; every DFile lives in the GUI thread.
class DFileFactory : public QObject
{
    Q_OBJECT

public:
    // The live object of an existing file, else a new one (always a new one with isNew).
    static QSharedPointer<DFile> getFile(const QString &path, bool isNew = false);

    // The one system watcher of all file objects: a path is watched while any DFileWatcher holds
    // it, and its changes go to every such watcher. Callable from any thread; the bookkeeping and
    // the system watcher live on the GUI thread.
    static void watch(DFileWatcher *watcher, const QString &path);
    static void unwatch(DFileWatcher *watcher, const QString &path);
    static void unwatchAll(DFileWatcher *watcher);
    static void rewatch(DFileWatcher *watcher, const QString &path);

private:
    struct Entry
    {
        QWeakPointer<DFile> file;
        DFile *object; // identity only; never dereferenced once file is null
    };

    DFileFactory() = default;
    static DFileFactory &instance();

    QSharedPointer<DFile> find(const QString &key);
    void add(const QSharedPointer<DFile> &file, const QString &key);
    void remove(DFile *file);
    void rekey(DFile *file);
    void prune();

    // Weak references only, keyed by canonical path (by clean absolute path while the file is missing or new).
    QHash<QString, QVector<Entry>> registry;
    // The new files made so far with each name.
    QHash<QString, int> newFilesMade;
    QMutex registryMutex;
    int addedSincePrune = 0;

    // GUI thread only.
    void addWatch(DFileWatcher *watcher, const QString &path);
    void removeWatch(DFileWatcher *watcher, const QString &path);
    void dispatchChange(const QString &path);
    QPointer<QFileSystemWatcher> systemWatcher;
    QHash<QString, QVector<DFileWatcher *>> watchers;
};

#endif // DFILEFACTORY_H
