#ifndef DFILEWATCHER_H
#define DFILEWATCHER_H

#include <QMutex>
#include <QObject>
#include <QStringList>

// The watch of one file object over its paths. All file objects share one system watcher, owned
// by the registry (DFileFactory), so that a model of many files takes one watch instance of the
// user; each change is passed on to the watchers of its path. Blocking this object's signals stops
// only this file's notifications.
class DFileWatcher : public QObject
{
    Q_OBJECT

public:
    explicit DFileWatcher(QObject *parent = nullptr);
    ~DFileWatcher() override;

    // Callable from any thread; the shared watcher follows on the GUI thread.
    void addPath(const QString &path);
    void removePath(const QString &path);
    void removePaths(const QStringList &paths);
    QStringList files() const;
    // Watches a held path anew: a replaced file keeps no watch of the old one.
    void rewatch(const QString &path);

signals:
    void fileChanged(const QString &path);

private:
    mutable QMutex mutex;
    QStringList paths;
};

#endif // DFILEWATCHER_H
