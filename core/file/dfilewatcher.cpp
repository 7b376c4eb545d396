/*
 * Keeps one file object's list of watched paths, free of empty and duplicate entries, and passes
 * each change of it on to the shared registry. The mutex guards only the list: it is released
 * before the registry is called.
 */
#include "core/file/dfilewatcher.h"

#include "core/file/dfilefactory.h"

DFileWatcher::DFileWatcher(QObject *parent) : QObject(parent) { }

DFileWatcher::~DFileWatcher()
{
    DFileFactory::unwatchAll(this);
}

void DFileWatcher::addPath(const QString &path)
{
    {
        QMutexLocker locker(&mutex);
        if (path.isEmpty() || paths.contains(path))
            return;
        paths.append(path);
    }
    DFileFactory::watch(this, path);
}

void DFileWatcher::removePath(const QString &path)
{
    {
        QMutexLocker locker(&mutex);
        // A path not held never reaches the registry, so each unwatch here matches an earlier
        // addPath.
        if (!paths.removeOne(path))
            return;
    }
    DFileFactory::unwatch(this, path);
}

void DFileWatcher::removePaths(const QStringList &list)
{
    for (const QString &path : list)
        removePath(path);
}

QStringList DFileWatcher::files() const
{
    QMutexLocker locker(&mutex);
    return paths;
}

void DFileWatcher::rewatch(const QString &path)
{
    if (files().contains(path))
        DFileFactory::rewatch(this, path);
    else
        addPath(path);
}
