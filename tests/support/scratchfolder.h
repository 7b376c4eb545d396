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
};

#endif // SCRATCHFOLDER_H
