#ifndef KEPTCOPY_H
#define KEPTCOPY_H

#include <QByteArray>
#include <QString>

// Copies of previous contents as a write in place keeps them, made in the test's own process.
class KeptCopy
{
public:
    // Keeps a copy of the file and leaves it; the copy's path, empty when none could be kept.
    static QString keep(const QString &path);
    // Keeps a copy, then writes firstChange over the file's start, as a write killed after its
    // first change leaves it; false when either failed.
    static bool tear(const QString &path, const QByteArray &firstChange);
};

#endif // KEPTCOPY_H
