/*
 * Keeps a registry of weak references from path to live file object, and a second table from path
 * to the watchers interested in it. A request looks for a live object first and makes one only
 * when none is found; a rename moves the entry to its new key. The registry is guarded by one
 * mutex, whichever thread calls. The watch table has no lock: its changes are passed to the GUI
 * thread, where one system watcher reports a changed path and the report is handed on to each
 * watcher still registered for it.
 */
#include "core/file/dfilefactory.h"

#include "core/file/dfile.h"
#include "core/file/dfilewatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <functional>

namespace {

QString registryKey(const QFileInfo &info)
{
    // The canonical path is empty for a file that does not exist, hence the fallback: a missing
    // "/a/../b/x.dat" gets the key "/b/x.dat". For an existing file, links are resolved, so two
    // routes to it give one key.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The last holder may be a pool thread; the object and its watcher belong to the GUI thread.
void deleteFile(DFile *file)
{
    // Without an application no event loop would carry out a deleteLater(), so the object is
    // deleted at once.
    if (QThread::currentThread() == file->thread() || !QCoreApplication::instance())
        delete file;
    else
        file->deleteLater();
}

// Runs a call on the GUI thread: at once there, else queued. Nothing is watched without an application.
void onGuiThread(std::function<void()> call)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        call();
    else
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace

DFileFactory &DFileFactory::instance()
{
    static DFileFactory factory;
    return factory;
}

QSharedPointer<DFile> DFileFactory::getFile(const QString &path, bool isNew)
{
    DFileFactory &factory = instance();
    // Held from the lookup to the add, so that two threads asking for the same file cannot both
    // make an object.
    QMutexLocker locker(&factory.registryMutex);

    const QFileInfo info(path);
    if (!isNew) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (QSharedPointer<DFile> file = factory.find(canonical))
                return file;
            // An object made while its file was missing or new, whose file exists now.
            const QString absolute = QDir::cleanPath(info.absoluteFilePath());
            // The entry is moved to the canonical key, so the next request finds it at the first
            // lookup.
            if (absolute != canonical) {
                if (QSharedPointer<DFile> file = factory.find(absolute)) {
                    factory.remove(file.data());
                    factory.add(file, canonical);
                    return file;
                }
            }
        }
    }

    QSharedPointer<DFile> file(new DFile(path, isNew), deleteFile);
    DFile *object = file.data();
    // The count goes by file name without the directory: the first "a.dat" gets 1, and a second
    // one in another directory gets 2.
    if (isNew)
        object->newNumber = ++factory.newFilesMade[info.fileName()];
    // The direct connection updates the key before the emission returns. rekey() takes the
    // registry's mutex, which is not recursive, so the signal must not be emitted with that mutex
    // held.
    QObject::connect(
        object, &DFile::fileRenamed, object, [object] { instance().rekey(object); }, Qt::DirectConnection);
    // Only the thread an object lives in may move it away, so the creating thread does it here,
    // before the registry hands the object to others.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        object->moveToThread(QCoreApplication::instance()->thread());
    factory.add(file, registryKey(info));
    return file;
}

// The caller holds the mutex. Expired entries met on the way are dropped, and so is a bucket left
// empty.
QSharedPointer<DFile> DFileFactory::find(const QString &key)
{
    auto bucket = registry.find(key);
    if (bucket == registry.end())
        return {};
    QSharedPointer<DFile> found;
    QVector<Entry> &entries = bucket.value();
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (!found)
            found = entry->file.toStrongRef();
        if (entry->file.isNull())
            entry = entries.erase(entry);
        else
            ++entry;
    }
    if (entries.isEmpty())
        registry.erase(bucket);
    return found;
}

void DFileFactory::add(const QSharedPointer<DFile> &file, const QString &key)
{
    file->registryKey = key;
    registry[key].append(Entry {file.toWeakRef(), file.data()});
    // A sweep visits the whole registry, so it waits for at least as many additions as there are
    // keys: with 500 keys it runs after 500 additions, with 10 after 64.
    if (++addedSincePrune >= 64 && addedSincePrune >= registry.size()) {
        prune();
        addedSincePrune = 0;
    }
}

void DFileFactory::remove(DFile *file)
{
    auto bucket = registry.find(file->registryKey);
    if (bucket == registry.end())
        return;
    QVector<Entry> &entries = bucket.value();
    for (int i = entries.size() - 1; i >= 0; --i) {
        // A new object can get the address of a deleted one, so the address counts only while the
        // weak reference is alive.
        if (entries.at(i).object == file && !entries.at(i).file.isNull())
            entries.remove(i);
    }
    if (entries.isEmpty())
        registry.erase(bucket);
}

void DFileFactory::rekey(DFile *file)
{
    const QString key = registryKey(QFileInfo(file->path()));
    QMutexLocker locker(&registryMutex);
    auto bucket = registry.find(file->registryKey);
    if (bucket == registry.end())
        return;
    for (const Entry &entry : qAsConst(bucket.value())) {
        if (entry.object == file && !entry.file.isNull()) {
            // Copied first, because remove() changes the bucket being looped over and may erase
            // it; for the same reason the loop is left right afterwards.
            const Entry moved = entry;
            remove(file);
            file->registryKey = key;
            registry[key].append(moved);
            return;
        }
    }
}

void DFileFactory::prune()
{
    for (auto bucket = registry.begin(); bucket != registry.end();) {
        QVector<Entry> &entries = bucket.value();
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry &e) { return e.file.isNull(); }),
                      entries.end());
        if (entries.isEmpty())
            bucket = registry.erase(bucket);
        else
            ++bucket;
    }
}

// ---- the shared watcher

void DFileFactory::watch(DFileWatcher *watcher, const QString &path)
{
    const QPointer<DFileWatcher> guard(watcher);
    onGuiThread([guard, path] {
        // Calls from other threads arrive late: only what the watcher still holds counts.
        if (guard && guard->files().contains(path))
            instance().addWatch(guard, path);
    });
}

void DFileFactory::unwatch(DFileWatcher *watcher, const QString &path)
{
    const QPointer<DFileWatcher> guard(watcher);
    onGuiThread([guard, path] {
        // The reverse of the test in watch(): a path added again before a queued call runs stays
        // watched.
        if (guard && !guard->files().contains(path))
            instance().removeWatch(guard, path);
    });
}

void DFileFactory::unwatchAll(DFileWatcher *watcher)
{
    const QStringList paths = watcher->files();
    // The object is gone when a queued call runs: it is only compared, never used.
    onGuiThread([watcher, paths] {
        for (const QString &path : paths)
            instance().removeWatch(watcher, path);
    });
}

void DFileFactory::rewatch(DFileWatcher *watcher, const QString &path)
{
    const QPointer<DFileWatcher> guard(watcher);
    onGuiThread([guard, path] {
        DFileFactory &factory = instance();
        if (!guard || !guard->files().contains(path))
            return;
        factory.addWatch(guard, path);
        // Adding a path that is already listed has no effect, so it is removed first to make the
        // system watcher take up the file now at that path.
        factory.systemWatcher->removePath(path);
        factory.systemWatcher->addPath(path);
    });
}

void DFileFactory::addWatch(DFileWatcher *watcher, const QString &path)
{
    QVector<DFileWatcher *> &list = watchers[path];
    if (!list.contains(watcher))
        list.append(watcher);
    if (!systemWatcher) {
        systemWatcher = new QFileSystemWatcher(QCoreApplication::instance());
        // With the system watcher as context, the call runs in its thread, whichever thread first
        // created the factory.
        connect(systemWatcher, &QFileSystemWatcher::fileChanged, systemWatcher,
                [](const QString &changed) { instance().dispatchChange(changed); });
    }
    // The system watcher may have dropped a path whose file was replaced or removed.
    if (!systemWatcher->files().contains(path))
        systemWatcher->addPath(path);
}

void DFileFactory::removeWatch(DFileWatcher *watcher, const QString &path)
{
    auto found = watchers.find(path);
    if (found == watchers.end())
        return;
    // Other watchers may share the path; the system watch ends only with the last of them.
    found->removeAll(watcher);
    if (!found->isEmpty())
        return;
    watchers.erase(found);
    if (systemWatcher)
        systemWatcher->removePath(path);
}

void DFileFactory::dispatchChange(const QString &path)
{
    // A receiver may end file objects: each watcher is checked before it is told.
    QVector<QPointer<DFileWatcher>> targets;
    for (DFileWatcher *watcher : watchers.value(path))
        targets.append(watcher);
    for (const QPointer<DFileWatcher> &watcher : qAsConst(targets)) {
        // The table is read again for each target, since an earlier receiver may have made a
        // living watcher give up this path.
        if (watcher && watchers.value(path).contains(watcher.data()))
            emit watcher->fileChanged(path);
    }
}
