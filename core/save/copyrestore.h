#ifndef COPYRESTORE_H
#define COPYRESTORE_H

#include "core/save/filewriter.h"

#include <QString>

// Puts the bytes of a copy that an interrupted write left (PreviousContents::leftFor) back into
// its file through FileWriter, in the configured mode, and then removes the copy. Only a copy that
// this user made is read (PreviousContents::openCopy): anything else is OpenFailed.
class CopyRestore
{
public:
    static FileWriter::Result restore(const QString &copyPath, const QString &targetPath, QString *errorString);
};

#endif // COPYRESTORE_H
