#ifndef SCRATCHFOLDER_H
#define SCRATCHFOLDER_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for test fixtures, removed with the object.
class ScratchFolder : public QTemporaryDir
{
public:
    // Writes bytes to the file name (relative to the folder, parent folders made as needed) and
    // returns its path; a fixture that cannot be written ends the test program.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Writes f0<suffix> .. f<levels><suffix>, each file including the next one twice, so the INCLUDE
    // tree doubles at every level; returns the path of f0<suffix>.
    QString writeDoublingChain(int levels, const QString &suffix) const;
};

#endif // SCRATCHFOLDER_H
