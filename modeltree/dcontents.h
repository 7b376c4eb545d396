#ifndef DCONTENTS_H
#define DCONTENTS_H

#include <QFutureWatcher>
#include <QStandardItemModel>

class DFile;

// The contents outline of a file. Least form: an empty model with its file and its watcher, until
// the contents outline is built.
class DContents : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit DContents(DFile *file);

    DFile *file;
    QFutureWatcher<void> *watcher;
};

#endif // DCONTENTS_H
