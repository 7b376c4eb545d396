#ifndef DISTINCTNAME_H
#define DISTINCTNAME_H

#include <QList>
#include <QSharedPointer>
#include <QString>

class DFile;

// How an open file is named where other open files may have the same name: its file name, and
// where one of them has that name, the end of its folder that tells it from each of them, as
// "wing.bdf — left/a". The file list and the tabs of the document area name files so.
class DistinctName
{
public:
    static QString of(const DFile &file, const QList<QSharedPointer<DFile>> &openFiles);
};

#endif // DISTINCTNAME_H
